// The exported functions of "SSPP20.VBX" and the module's registration.
#include "platform/vbx/spreadexp.h"

#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/vbx/spreadwnd.h"
#include "platform/win/module.h"

namespace vbx {
namespace {

// Texts given out by _SpreadGetText, by address, until _SSFreeString.
std::unordered_map<char*, std::unique_ptr<char[]>>& texts() {
  // The map owns each buffer under the buffer's own address, so erasing an entry is what frees the
  // text.
  static std::unordered_map<char*, std::unique_ptr<char[]>> t;
  return t;
}

std::unique_ptr<Control> MakeSpread() { return std::make_unique<SpreadSheet>(); }

}  // namespace

// The cast gives null for a control of another class as well as for a null pointer, so the exports
// need a single null test.
SpreadSheet* SpreadOf(HWND hwnd) { return dynamic_cast<SpreadSheet*>(ControlOf(hwnd)); }

std::size_t OutstandingTexts() { return texts().size(); }

char* SpreadGetText(HWND hwnd, LONG col, LONG row) {
  SpreadSheet* s = SpreadOf(hwnd);
  if (!s) return nullptr;
  // This refers to text inside the sheet, so the caller is given a copy that later changes to the
  // cell cannot touch.
  const std::string& text = s->CellText(col, row);
  // An empty cell and one outside the sheet look the same here; null means there is nothing to
  // release.
  if (text.empty()) return nullptr;
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  // The address is taken before the move, because the moved-from pointer would give null and the
  // entry would get the wrong key.
  char* p = copy.get();
  texts().emplace(p, std::move(copy));
  return p;
}

// The pointer is only looked up, not read, so null or a foreign address simply matches no entry.
// Releasing the same text twice in a row gives FALSE the second time.
BOOL SSFreeString(char* text) { return texts().erase(text) ? TRUE : FALSE; }

BOOL SpreadColWidthToTwips(HWND hwnd, float width, LONG* twips) {
  // The handle is only checked here; the conversion is static and uses nothing of the sheet. On
  // FALSE the caller's variable keeps its old value, as in the other functions with result
  // pointers.
  if (!SpreadOf(hwnd) || !twips) return FALSE;
  *twips = SpreadSheet::ColWidthToTwips(width);
  return TRUE;
}

BOOL SpreadRowHeightToTwips(HWND hwnd, LONG /*row*/, float height, LONG* twips) {
  // Every row has the same unit; the row is part of the call for rows that
  // might size themselves.
  if (!SpreadOf(hwnd) || !twips) return FALSE;
  *twips = SpreadSheet::RowHeightToTwips(height);
  return TRUE;
}

BOOL SpreadTwipsToColWidth(HWND hwnd, LONG twips, float* width) {
  if (!SpreadOf(hwnd) || !width) return FALSE;
  *width = SpreadSheet::TwipsToColWidth(twips);
  return TRUE;
}

BOOL SpreadGetClientArea(HWND hwnd, LONG* width, LONG* height) {
  SpreadSheet* s = SpreadOf(hwnd);
  if (!s || !width || !height) return FALSE;
  auto [cx, cy] = s->clientArea();
  *width = cx;
  *height = cy;
  return TRUE;
}

LONG SpreadGetColItemData(HWND hwnd, LONG col) {
  SpreadSheet* s = SpreadOf(hwnd);
  // 0 is also the item data of a fresh column, so the result alone does not tell a missing
  // spreadsheet from an unset value.
  return s ? s->ColItemData(col) : 0;
}

BOOL SpreadSetColItemData(HWND hwnd, LONG col, LONG value) {
  SpreadSheet* s = SpreadOf(hwnd);
  // FALSE covers both a handle without a spreadsheet and a column the control refuses.
  return s && s->SetColItemData(col, value) ? TRUE : FALSE;
}

LONG SpreadGetRowItemData(HWND hwnd, LONG row) {
  SpreadSheet* s = SpreadOf(hwnd);
  return s ? s->RowItemData(row) : 0;
}

BOOL SpreadSetRowItemData(HWND hwnd, LONG row, LONG value) {
  SpreadSheet* s = SpreadOf(hwnd);
  return s && s->SetRowItemData(row, value) ? TRUE : FALSE;
}

LONG SpreadGetMultiSelItem(HWND hwnd, LONG after) {
  SpreadSheet* s = SpreadOf(hwnd);
  // Callers walk the selection by starting with 0 and passing each result back as `after` until -1
  // comes. The failure value is therefore -1, since 0 would start again from the top.
  return s ? s->NextSelectedRow(after) : -1;
}

HINSTANCE RegisterSpreadModule() {
  RegisterSpreadWindowClass();
  RegisterControlClass(kSpreadModule, kSpreadClass, &MakeSpread);
  // The names carry a leading underscore that the C++ functions lack. Each function's type must
  // stay equal to its alias in spreadexp.h, which is what callers name when they fetch it.
  return win::RegisterModule(kSpreadModule, {
                                                {"_SpreadGetText", &SpreadGetText},
                                                {"_SSFreeString", &SSFreeString},
                                                {"_SpreadColWidthToTwips", &SpreadColWidthToTwips},
                                                {"_SpreadRowHeightToTwips", &SpreadRowHeightToTwips},
                                                {"_SpreadTwipsToColWidth", &SpreadTwipsToColWidth},
                                                {"_SpreadGetClientArea", &SpreadGetClientArea},
                                                {"_SpreadGetColItemData", &SpreadGetColItemData},
                                                {"_SpreadSetColItemData", &SpreadSetColItemData},
                                                {"_SpreadGetRowItemData", &SpreadGetRowItemData},
                                                {"_SpreadSetRowItemData", &SpreadSetRowItemData},
                                                {"_SpreadGetMultiSelItem", &SpreadGetMultiSelItem},
                                            });
}

}  // namespace vbx
