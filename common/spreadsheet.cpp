// The spreadsheet adapter: the shared reference to the control library,
// property references and the exported-function calls.
#include "common/spreadsheet.h"

#include "platform/afx/vbxhost.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/module.h"

namespace {

// Shared by every adapter of the program.
HINSTANCE g_library;  // null while not loaded
int g_refs = 0;       // live adapters

// The same numbers as the header's Col and Row accessors; AtCurrent reads these properties to find
// the array index.
constexpr WORD kColProp = 31;
constexpr WORD kRowProp = 50;

}  // namespace

// ---- CSpreadProp --------------------------------------------------------------------

BOOL CSpreadProp::SetNum(LONG value) const {
  return m_pControl ? m_pControl->SetNumProperty(m_nPropIndex, value, m_nArrayIndex) : FALSE;
}

BOOL CSpreadProp::SetText(const char* value) const {
  return m_pControl ? m_pControl->SetStrProperty(m_nPropIndex, value, m_nArrayIndex) : FALSE;
}

BOOL CSpreadProp::SetFloat(float value) const {
  return m_pControl ? m_pControl->SetFloatProperty(m_nPropIndex, value, m_nArrayIndex) : FALSE;
}

LONG CSpreadProp::GetNum() const { return m_pControl ? m_pControl->GetNumProperty(m_nPropIndex, m_nArrayIndex) : 0; }

float CSpreadProp::GetFloat() const {
  return m_pControl ? m_pControl->GetFloatProperty(m_nPropIndex, m_nArrayIndex) : 0.0f;
}

CString CSpreadProp::GetText() const {
  return m_pControl ? m_pControl->GetStrProperty(m_nPropIndex, m_nArrayIndex) : CString();
}

// ---- CSpreadSheet -------------------------------------------------------------------

CSpreadSheet::CSpreadSheet() {
  // Counted even when loading fails, so the destructor's decrement matches in either case.
  ++g_refs;
  if (!g_library) {
    const HINSTANCE h = ::LoadLibrary(vbx::kSpreadModule);
    // An error code is no handle: the next adapter tries again.
    if (h.raw() >= HINSTANCE_ERROR) g_library = h;
  }
}

CSpreadSheet::~CSpreadSheet() {
  // The release function lives in the library, so the text has to go before the last reference
  // frees it.
  if (m_pText) {
    if (auto* release = Lookup<vbx::SSFreeStringFn>("_SSFreeString")) release(m_pText);
    m_pText = nullptr;
  }
  if (--g_refs == 0 && g_library) {
    ::FreeLibrary(g_library);
    // A null handle makes an adapter constructed later load the library again instead of calling
    // into a freed module.
    g_library = HINSTANCE{};
  }
}

HINSTANCE CSpreadSheet::LibraryHandle() { return g_library; }
int CSpreadSheet::LibraryRefs() { return g_refs; }

CSpreadProp CSpreadSheet::Prop(WORD number, short arrayIndex) const {
  // The braces follow the field order of CSpreadProp, where the array index comes before the
  // property number, the reverse of this method's parameters.
  return CSpreadProp{m_pControl, arrayIndex, number};
}

// Fixes the index at the time of the call. With the control's Col at 4, ColWidth() refers to
// property 33, index 4, and keeps doing so after Col changes. Set Col or Row first, then call the
// accessor.
CSpreadProp CSpreadSheet::AtCurrent(WORD number, WORD currentProp) const {
  const LONG current = m_pControl ? m_pControl->GetNumProperty(currentProp) : 0;
  return Prop(number, static_cast<short>(current));
}

CSpreadProp CSpreadSheet::ColWidth() const { return AtCurrent(33, kColProp); }
CSpreadProp CSpreadSheet::MaxTextColWidth() const { return AtCurrent(163, kColProp); }
CSpreadProp CSpreadSheet::RowHeight() const { return AtCurrent(52, kRowProp); }
CSpreadProp CSpreadSheet::Property161() const { return AtCurrent(161, kRowProp); }

HWND CSpreadSheet::Window() const { return m_pControl ? m_pControl->m_hWnd : HWND{}; }

template <class F>
F* CSpreadSheet::Lookup(const char* name) {
  F* fn = g_library ? win::GetProc<F>(g_library, name) : nullptr;
  // Written by each lookup, found or not, so ExportMissing() describes the latest one only; ask
  // before making another exported call.
  m_bExportMissing = fn ? FALSE : TRUE;
  return fn;
}

char* CSpreadSheet::GetText(LONG col, LONG row) {
  // Both functions first: a text that could not be released later is never
  // fetched.
  auto* release = Lookup<vbx::SSFreeStringFn>("_SSFreeString");
  // The second lookup is skipped when the first fails, because a success here would clear the
  // missing flag. On either failure the text kept earlier stays valid.
  auto* get = release ? Lookup<vbx::SpreadGetTextFn>("_SpreadGetText") : nullptr;
  if (!get) return nullptr;
  // Pointers handed out by the previous call end here. A null result is stored too, so an empty
  // cell leaves nothing to release next time.
  if (m_pText) release(m_pText);
  m_pText = get(Window(), col, row);
  return m_pText;
}

BOOL CSpreadSheet::ColWidthToTwips(float width, LONG* twips) {
  auto* fn = Lookup<vbx::SpreadColWidthToTwipsFn>("_SpreadColWidthToTwips");
  // When the export is missing, *twips is left as the caller had it, so test the result before
  // using it. The other conversions and GetClientArea behave the same way.
  return fn ? fn(Window(), width, twips) : FALSE;
}

BOOL CSpreadSheet::RowHeightToTwips(LONG row, float height, LONG* twips) {
  auto* fn = Lookup<vbx::SpreadRowHeightToTwipsFn>("_SpreadRowHeightToTwips");
  return fn ? fn(Window(), row, height, twips) : FALSE;
}

BOOL CSpreadSheet::TwipsToColWidth(LONG twips, float* width) {
  auto* fn = Lookup<vbx::SpreadTwipsToColWidthFn>("_SpreadTwipsToColWidth");
  return fn ? fn(Window(), twips, width) : FALSE;
}

BOOL CSpreadSheet::GetClientArea(LONG* width, LONG* height) {
  auto* fn = Lookup<vbx::SpreadGetClientAreaFn>("_SpreadGetClientArea");
  return fn ? fn(Window(), width, height) : FALSE;
}

LONG CSpreadSheet::GetColItemData(LONG col) {
  auto* fn = Lookup<vbx::SpreadGetColItemDataFn>("_SpreadGetColItemData");
  // A stored value of 0 looks the same as a missing export; ExportMissing() tells them apart.
  return fn ? fn(Window(), col) : 0;
}

BOOL CSpreadSheet::SetColItemData(LONG col, LONG value) {
  auto* fn = Lookup<vbx::SpreadSetColItemDataFn>("_SpreadSetColItemData");
  return fn ? fn(Window(), col, value) : FALSE;
}

LONG CSpreadSheet::GetRowItemData(LONG row) {
  auto* fn = Lookup<vbx::SpreadGetRowItemDataFn>("_SpreadGetRowItemData");
  return fn ? fn(Window(), row) : 0;
}

BOOL CSpreadSheet::SetRowItemData(LONG row, LONG value) {
  auto* fn = Lookup<vbx::SpreadSetRowItemDataFn>("_SpreadSetRowItemData");
  return fn ? fn(Window(), row, value) : FALSE;
}

LONG CSpreadSheet::GetMultiSelItem(LONG after) {
  auto* fn = Lookup<vbx::SpreadGetMultiSelItemFn>("_SpreadGetMultiSelItem");
  // The -1 falls in the "0 or less" range, so a loop that passes each row back as after also ends
  // when the export is missing.
  return fn ? fn(Window(), after) : -1;
}
