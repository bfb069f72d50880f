// The port lists and the base list view: the column table, the blocks of
// the pop-up library, the right-click menu, the device symbols, captions,
// printing and saving. See listview.h.
#include "korvel/listview.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "include/flomen.h"
#include "include/glyfset.h"
#include "korvel/cmdtmpl.h"
#include "korvel/frameutil.h"
#include "platform/afx/app.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/wmmap.h"
#include "platform/win/codepage.h"
#include "platform/win/memory.h"
#include "platform/win/menu.h"
#include "platform/win/message.h"
#include "platform/win/wndpos.h"

// Keeps lists of ports in a sheet, one port per row, and refreshes them from blocks that carry
// either configuration or statistics. Both kinds go through OnBlock, which appends rows until the
// list is built and afterwards only fills in the rows it finds. The label in column 1 is the key
// of a row: Label writes it and ParseLabel reads it back, and filling, drawing, the menu and its
// commands all identify a port that way. A right click stores its row and point, which the menu
// and its commands use later. What a port is called and what is attached to it comes from the
// document link, which can be null at any call.
IMPLEMENT_DYNCREATE(CListView, CSSForm)
IMPLEMENT_DYNCREATE(CPortListView, CListView)
IMPLEMENT_DYNCREATE(CSwitchListView, CPortListView)
IMPLEMENT_DYNCREATE(CVlanListView, CPortListView)

namespace {

constexpr int kHeaderChars = 15;
constexpr int kTitleChars = 120;
constexpr int kCellText = 256;

// A switch port's label, "S01 P09", is seven characters; the column has one
// more, so that the label still fits in the bold of a selected row.
constexpr WORD kSwitchLabelChars = sizeof "S01 P09" - 1 + 1;

// The port lists' one column table: column, width, type, header string,
// flags. Each port list's constructor writes the width of column 1.
struct PortColumn {
  WORD column, width, type;
  UINT header;
  WORD flags;
};
// Entries are tied to cells by their column number, not their position: the order here is 1, 2, 3,
// 6, 5, 4, while OnBlock writes the name to 3, utilisation to 4, errors to 5 and speed to 6. A
// header of 0 leaves the heading empty.
PortColumn g_columns[] = {
    {1, kSwitchLabelChars, 0, IDS_LV_PORT, 0}, {2, 2, 4, 0, 512},
    {3, 18, 0, IDS_LV_NAME, 2},   {6, 10, 0, IDS_LV_MBS, 0},
    {5, 8, 513, IDS_LV_ERRORS, 0}, {4, 8, 513, IDS_LV_UTIL, 0},
};
constexpr int kPortColumns = sizeof g_columns / sizeof g_columns[0];

std::string LoadString(UINT id) {
  CString s;
  AfxLoadString(id, s);
  return std::string(static_cast<const char*>(s));
}

std::string AddrText(const NETADDR& a) {
  char t[48] = "";
  vAddrToText(&a, t);
  return t;
}

// Row r of a block's rows, or null when it lies outside the rows block.
const BYTE* BlockRow(const win::GlobalLockGuard& rows, std::size_t r, std::size_t stride) {
  // The whole row must fit: with a stride of 40 and a block of 100 bytes, rows 0 and 1 are
  // returned and row 2, which would end at 120, is null.
  if (!rows.data() || (r + 1) * stride > rows.size()) return nullptr;
  return rows.data() + r * stride;
}

std::string RowText(const BYTE* row, std::size_t v) { return std::string(le::get_text(row, popuprow::Text(v))); }
float RowFloat(const BYTE* row, std::size_t v) {
  return le::get_float(row, popuprow::Float(v));
}

}  // namespace

// The table is shared by all port lists, so this is the width written by whichever was constructed
// last: 8 for a switch list, 24 for a domain list.
WORD korvel::PortColumnWidth() { return g_columns[0].width; }

// ---- CListView -------------------------------------------------------------------------------

long CListView::GetSelectedRow() const {
  if (!m_pSheet) return -1;
  const LONG row = m_pSheet->GetSelectedRow(nullptr);
  // Row 1 is the heading, so a selection there counts as none.
  return row >= 2 ? row : -1;
}

void CListView::GetSelection(LONG* row, LONG* col) const {
  if (m_pSheet) {
    m_pSheet->GetSelection(row, col);
    return;
  }
  if (row) *row = 0;
  if (col) *col = 0;
}

char* CListView::GetCellText(LONG row, LONG col, char* buf, int size) {
  if (!m_pSheet) {
    if (buf && size > 0) buf[0] = '\0';
    return buf;
  }
  return m_pSheet->GetCellText(row, col, buf, size);
}

// A negative count from the sheet is reported as 0.
long CListView::GetRowCount() const { return m_pSheet ? std::max<LONG>(m_pSheet->GetDataRowCount(), 0) : 0; }

void CListView::ClearRows() {
  if (!m_pSheet) return;
  // The data row count leaves out the heading, so 5 data rows occupy rows 2 to 6 and the last row
  // is the count plus one.
  const LONG last = m_pSheet->GetDataRowCount() + 1;
  if (last >= 2) m_pSheet->DeleteRows(2, last);
}

void CListView::FillPrintInfo(BYTE* info, const std::string& title, const NETADDR* addr) const {
  // Clearing the whole block first makes a missing address read as zeros and leaves no stack
  // contents in the unused fields.
  std::memset(info, 0, PRINTINFO_SIZE);
  if (addr) std::memcpy(info + printinfo::addr.offset, addr->bytes, NETADDR_SIZE);
  std::string t = title.substr(0, std::min<std::size_t>(kTitleChars, printinfo::kTitleChars));
  le::put_text(info, printinfo::szTitle, t);
}

// The base list prints with an all-zero block, thus without title or address; derived lists fill
// the block first.
void CListView::PrintList() {
  BYTE info[PRINTINFO_SIZE] = {};
  if (m_pSheet) m_pSheet->Print(info);
}

void CListView::SaveList() {
  BYTE info[PRINTINFO_SIZE] = {};
  if (m_pSheet) m_pSheet->SaveAsTab(const_cast<CListView*>(this), info);
}

void CListView::GetRowText(LONG row, char* buf, int size) {
  if (!buf || size <= 0) return;
  buf[0] = '\0';
  if (!m_pSheet) return;
  std::string line;
  const LONG cols = m_pSheet->Adapter().MaxCols().GetNum();
  char cell[kCellText];
  for (LONG c = 1; c <= cols; ++c) {
    if (c > 1) line += '\t';
    // Empty cells still get their TAB, so a row with an empty middle cell becomes "a", TAB, TAB,
    // "c" and the columns stay aligned.
    line += m_pSheet->GetCellText(row, c, cell, sizeof cell);
  }
  win::CopyFitted(buf, size > 0 ? static_cast<std::size_t>(size) : 0, line);
}

void CListView::GetFirstRowText(char* buf, int size) { GetRowText(1, buf, size); }

// The base list has no labels to take apart; 0 tells the caller that none of the strings was set.
int CListView::GetRowText(long, std::string*, std::string*, std::string*, std::string*) { return 0; }

// The base list only counts the block and answers 0, leaving its contents unread.
int CListView::OnConfigBlock(HGLOBAL) {
  ++m_nConfigBlocks;
  return 0;
}

int CListView::OnStatsBlock(HGLOBAL) {
  ++m_nStatsBlocks;
  return 0;
}

// ---- CPortListView: set-up ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPortListView, CListView)
  ON_COMMAND(ID_LV_PING, OnPing)
  ON_COMMAND(ID_LV_ECHOTEST, OnEchoTest)
END_MESSAGE_MAP()

CPortListView::CPortListView() = default;

CSwitchListView::CSwitchListView() {
  m_wMode = LV_MODE_SWITCH;
  // This must happen before SetUpSheet, because DefineColumns copies the width from the shared
  // table at that time.
  g_columns[0].width = kSwitchLabelChars;
}

// A domain port's label, "127.000.000.011, S01 P13", is as wide as the
// zero-padded address and the slot and port behind it; its column is as
// wide, so that the ports of a switch can be told apart.
constexpr WORD kDomainLabelChars = 15 + sizeof ", S01 P13" - 1;

CVlanListView::CVlanListView() {
  m_wMode = LV_MODE_DOMAIN;
  g_columns[0].width = kDomainLabelChars;
}

// A link set on the view takes precedence. Otherwise the frame's link is asked for anew at each
// call, so a document that opens or closes is noticed; it is null while there is no document, and
// callers have to test for that.
CListDocLink* CPortListView::DocLink() const { return m_pLink ? m_pLink : korvel::FrameDocLink(m_wMode); }

void CPortListView::SetUpSheet() {
  if (!m_pSheet) return;
  // A pane made without its initial update binds its control here.
  if (!m_pSheetCtl && m_hWnd) UpdateData(FALSE);
  m_pSheet->InitSheet(12, kPortColumns);
  DefineColumns();
}

void CPortListView::DefineColumns() {
  COLDESC cols[kPortColumns] = {};
  for (int i = 0; i < kPortColumns; ++i) {
    cols[i].column = g_columns[i].column;
    cols[i].width = g_columns[i].width;
    cols[i].format = g_columns[i].type;
    cols[i].flags = g_columns[i].flags;
    if (g_columns[i].header) {
      // Headings are cut to 15 characters before they are copied into the fixed header field.
      const std::string h = LoadString(g_columns[i].header).substr(0, kHeaderChars);
      std::snprintf(cols[i].header, sizeof cols[i].header, "%s", h.c_str());
    }
  }
  // The view is passed as the context that DrawCellProc and RightClickProc cast back to
  // CPortListView, as static functions have no object of their own.
  m_pSheet->DefineColumns(kPortColumns, cols, SHEET_SELROW, DrawCellProc, RightClickProc, this);
}

// Everything that remembers row numbers is dropped with the rows. Resetting m_wBuilt lets the next
// suitable block append rows again.
void CPortListView::ClearRows() {
  CListView::ClearRows();
  m_rowLookup.clear();
  m_wBuilt = 0;
  m_lMenuRow = 0;
}

void CPortListView::OnSize(UINT type, int cx, int cy) {
  // The size is kept because OnBlock sends it again in a WM_SIZE after a configuration block.
  m_cx = static_cast<short>(cx);
  m_cy = static_cast<short>(cy);
  CSSForm::OnSize(type, cx, cy);
}

// ---- Labels ----------------------------------------------------------------------------------------

std::string CPortListView::OwnAddressText() const {
  CListDocLink* link = DocLink();
  return link ? AddrText(link->Address()) : std::string();
}

// Slot "1" and port "9" give "S01 P09", with the padded address and a comma in front in domain
// mode. The padding makes a sort by text follow the numbers up to 99. A null or non-numeric slot
// or port becomes 0.
std::string CPortListView::Label(const NETADDR* agent, const char* slot, const char* port) const {
  char out[64];
  const int s = std::atoi(slot ? slot : ""), p = std::atoi(port ? port : "");
  if (m_wMode == LV_MODE_DOMAIN) {
    char a[40] = "";
    if (agent) vFormatAddr(agent, a);
    std::snprintf(out, sizeof out, "%s, S%02d P%02d", a, s, p);
  } else {
    std::snprintf(out, sizeof out, "S%02d P%02d", s, p);
  }
  return out;
}

namespace {

// Reads blanks, then an unsigned decimal number; false when there is none.
bool ReadNumber(const char*& p, unsigned* out) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return false;
  unsigned long v = 0;
  while (*p >= '0' && *p <= '9') v = std::min(v * 10 + static_cast<unsigned>(*p++ - '0'), 0xFFFFFFFFul);
  *out = static_cast<unsigned>(v);
  return true;
}

// "S<slot> P<port>", the blanks between free as in a scanf format.
bool ReadSlotPort(const char* p, unsigned* slot, unsigned* port) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p++ != 'S' || !ReadNumber(p, slot)) return false;
  while (*p == ' ' || *p == '\t') ++p;
  return *p++ == 'P' && ReadNumber(p, port);
}

}  // namespace

bool CPortListView::ParseLabel(const char* label, std::string* agent, std::string* slot, std::string* port) const {
  if (!label) return false;
  unsigned s = 0, p = 0;
  std::string a;
  if (m_wMode == LV_MODE_DOMAIN) {
    const char* q = label;
    while (*q == ' ' || *q == '\t') ++q;
    const char* end = q;
    while (*end && *end != ' ' && *end != '\t') ++end;
    std::string text(q, static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - q, 39)));
    if (text.empty() || !ReadSlotPort(end, &s, &p)) return false;
    if (text.back() == ',') text.pop_back();
    // The same switch's rows follow each other: its text is converted once.
    if (text != m_lastLabelAddr) {
      NETADDR addr{};
      // The remembered pair is replaced only after a successful conversion, so the text and its
      // converted form always belong together.
      if (!bTextToAddr(&addr, text.c_str())) return false;
      m_lastLabelAddr = text;
      m_lastAgentText = AddrText(addr);
    }
    a = m_lastAgentText;
  } else if (!ReadSlotPort(label, &s, &p)) {
    return false;
  }
  if (agent) *agent = a;
  // Converting through numbers drops the padding, so "S01" gives "1" rather than "01".
  if (slot) *slot = std::to_string(s);
  if (port) *port = std::to_string(p);
  return true;
}

int CPortListView::GetRowText(long row, std::string* addr, std::string* name, std::string* slot, std::string* port) {
  // Data rows run from 2 to the count plus one; the heading and anything beyond the end are
  // refused.
  if (!m_pSheet || row < 2 || row > m_pSheet->GetDataRowCount() + 1) return 0;
  const LONG r = static_cast<LONG>(row);
  char cell[kCellText];
  std::string agent;
  if (!ParseLabel(m_pSheet->GetCellText(r, 1, cell, sizeof cell), &agent, slot, port)) return 0;
  // A switch list's label carries no address, so the document's own address is given instead.
  if (addr) *addr = m_wMode == LV_MODE_DOMAIN ? agent : OwnAddressText();
  if (name) *name = m_pSheet->GetCellText(r, 3, cell, sizeof cell);
  return 1;
}

// ---- Blocks ------------------------------------------------------------------------------------------

int CPortListView::OnConfigBlock(HGLOBAL block) {
  // The block is counted before it is examined, so refused blocks are included in the number.
  ++m_nConfigBlocks;
  return OnBlock(block, true);
}

int CPortListView::OnStatsBlock(HGLOBAL block) {
  ++m_nStatsBlocks;
  return OnBlock(block, false);
}

// Answers 0 when the block cannot be used or there is no sheet or document, and 1 once its rows
// have been gone through, even if none of them matched a row of the list.
int CPortListView::OnBlock(HGLOBAL block, bool config) {
  CListDocLink* link = DocLink();
  if (!m_pSheet || !link) return 0;
  win::GlobalLockGuard b(block);
  if (!b || b.size() < popupdata::kSize) return 0;
  if (le::get(b.data(), popupdata::wState) != popupdata::kStateRows) return 0;
  // The rows are in a separate block whose handle the first one holds; both stay locked until the
  // method returns.
  win::GlobalLockGuard rows(HGLOBAL{static_cast<WORD>(le::get(b.data(), popupdata::hRows))});
  if (!rows) return 0;
  NETADDR agent{};
  std::memcpy(agent.bytes, b.data() + popupdata::addr.offset, NETADDR_SIZE);
  const std::string agentText = AddrText(agent);
  const bool domain = m_wMode == LV_MODE_DOMAIN;
  // In switch mode ports are looked up under the document's address, in domain mode under that of
  // the switch that sent the block.
  const std::string ownText = domain ? agentText : OwnAddressText();
  const std::size_t count = le::get(b.data(), popupdata::wRowCount);
  const std::size_t stride = popuprow::Size(le::get(b.data(), popupdata::wStride));

  CPssSheet& sheet = *m_pSheet;
  // Drawing stays off while the cells are written and is turned on again at the end. There is no
  // return in between, and one added there would have to turn it on first.
  sheet.Adapter().ReDraw().SetNum(0);
  bool first = false;
  // A domain list is filled by several switches, so the document decides whether this switch's
  // block may append its rows.
  if (domain) first = link->SwitchReported(&agent, LV_REPORTED_FIRST) != 0;
  // The rows by the document's index of their port. The table is kept from
  // block to block and made again when a row it names no longer holds that
  // port's label (rows appended, sorted or cleared, the document's ports
  // changed), at most once a block.
  bool rebuilt = false;
  auto build = [&] {
    rebuilt = true;
    // Ports without a row keep -1. Should two rows resolve to the same port, the later one wins.
    m_rowLookup.assign(static_cast<std::size_t>(std::max(link->PortCount(), 0)), -1);
    const LONG last = sheet.GetDataRowCount() + 1;
    char cell[kCellText];
    for (LONG r = 2; r <= last; ++r) {
      std::string a, s, p;
      if (!ParseLabel(sheet.GetCellText(r, 1, cell, sizeof cell), &a, &s, &p)) continue;
      const int i = link->FindPort(a.c_str(), s.c_str(), p.c_str());
      if (i >= 0 && static_cast<std::size_t>(i) < m_rowLookup.size()) m_rowLookup[static_cast<std::size_t>(i)] = r;
    }
  };
  auto rowOf = [&](int index, const std::string& label) -> LONG {
    auto at = [&]() -> LONG {
      return index >= 0 && static_cast<std::size_t>(index) < m_rowLookup.size()
                 ? m_rowLookup[static_cast<std::size_t>(index)]
                 : -1;
    };
    // A table of another length than the document's port count was made for other ports, or was
    // cleared, and is made again before use.
    if (m_rowLookup.size() != static_cast<std::size_t>(std::max(link->PortCount(), 0))) build();
    LONG r = at();
    if (rebuilt) return r;
    char cell[kCellText];
    // The label confirms the row. If port index 4 was remembered at row 6 and a sort moved it to
    // row 9, row 6 now shows another label, so the table is rebuilt and gives 9.
    if (r >= 2 && label == sheet.GetCellText(r, 1, cell, sizeof cell)) return r;
    build();
    return at();
  };

  bool appended = false;
  for (std::size_t r = 0; r < count; ++r) {
    const BYTE* row = BlockRow(rows, r, stride);
    // Later rows lie even further on, so the first one outside the block ends the loop.
    if (!row) break;
    const std::string slot = RowText(row, 0), port = RowText(row, 1);
    int index = -1;
    if (domain) {
      // The reporting switch may have ports outside this domain; those the document does not know
      // are skipped.
      if (!link->FindPortInfo(agentText.c_str(), slot.c_str(), port.c_str(), LV_INFO_KNOWN, nullptr, nullptr)) continue;
      index = link->FindPort(agentText.c_str(), slot.c_str(), port.c_str());
    }
    const std::string label = Label(&agent, slot.c_str(), port.c_str());
    LONG target = -1;
    // While the list is unbuilt, a switch list appends each row of the block, and a domain list
    // does so only when the document allowed it above. In all other cases the row must already
    // exist.
    if (!m_wBuilt && (!domain || first)) {
      target = sheet.AddRow();
      appended = true;
    } else if (domain) {
      target = rowOf(index, label);
    } else {
      target = sheet.FindRow(label.c_str(), 1);
    }
    // Neither heading nor "not found" may be written to; a port without a row is passed over.
    if (target < 2) continue;
    if (!m_wBuilt) sheet.SetRowText(target, 1, label.c_str());
    if (config) {
      char name[64] = "";
      WORD nodes = 0;
      std::string shown;
      // The name is chosen in three steps: the document's name, then "Port 7" for port "7" when
      // nodes are counted but no name is known, then "Unconnected".
      if (link->FindPortInfo(ownText.c_str(), slot.c_str(), port.c_str(), LV_INFO_NAME, name, &nodes) && name[0])
        shown = name;
      else if (nodes)
        shown = "Port " + port;
      else
        shown = "Unconnected";
      sheet.SetRowText(target, 3, shown.c_str());
      std::string speed = RowText(row, 2);
      // Value 4 of a configuration row is compared without regard to case, and a trunk is marked
      // behind its speed, as in "100 (Trunk)".
      if (strcasecmp(RowText(row, 4).c_str(), "trunk") == 0) speed += " (Trunk)";
      sheet.SetRowText(target, 6, speed.c_str());
    } else {
      char text[32];
      // Statistics rows hold numbers at positions 2 and 3 where configuration rows hold text, so
      // the kind of block decides how they are read.
      std::snprintf(text, sizeof text, "%0.3f", static_cast<double>(RowFloat(row, 2)));
      sheet.SetRowText(target, 4, text);
      std::snprintf(text, sizeof text, "%0.3f", static_cast<double>(RowFloat(row, 3)));
      sheet.SetRowText(target, 5, text);
    }
  }
  // Appended rows are not in the table, and the sort below may move others, so it is emptied and
  // made again at the next look-up.
  if (appended) m_rowLookup.clear();
  // A switch list is complete after one block. A domain list waits until the document says that
  // all its switches have reported; until then it stays unsorted and can still grow.
  if (appended && (!domain || link->SwitchReported(&agent, LV_REPORTED_ALL))) {
    m_wBuilt = 1;
    sheet.SortByColumn(1, 1);
  }
  // Sending the last known size again makes the form lay itself out anew with the new texts.
  if (config && m_hWnd) SendMessage(WM_SIZE, 0, MAKELPARAM(m_cx, m_cy));
  sheet.Adapter().ReDraw().SetNum(1);
  return 1;
}

// ---- Right-click, the menu and its commands ------------------------------------------------------

short CPortListView::RightClickProc(WORD row, WORD, POINT* pt, short, void* context) {
  auto* view = static_cast<CPortListView*>(context);
  CListDocLink* link = view ? view->DocLink() : nullptr;
  if (!link) return 0;
  std::string sw, slot, port;
  // A click on the heading or on a row without a readable label answers 0, and no menu opens.
  if (!view->GetRowText(row, &sw, nullptr, &slot, &port)) return 0;
  char addr[64] = "";
  WORD nodes = 0;
  if (!link->FindPortInfo(sw.c_str(), slot.c_str(), port.c_str(), LV_INFO_ADDR, addr, &nodes)) return 0;
  // Every answer 1 opens the menu: the row and the point are this click's.
  view->m_lMenuRow = row;
  view->m_ptMenu = pt ? *pt : POINT{};
  // The point arrives relative to the sheet control, while TrackPopupMenu expects screen
  // coordinates.
  if (view->m_pSheetCtl && view->m_pSheetCtl->m_hWnd) ::ClientToScreen(view->m_pSheetCtl->m_hWnd, &view->m_ptMenu);
  return 1;
}

short CPortListView::OnSheetRightClick(void* params) {
  const short answer = CListView::OnSheetRightClick(params);
  // Only an answer of 1 means that the row and point of this click have been stored; any other
  // leaves the menu closed.
  if (answer != 1 || !m_hWnd) return answer;
  const HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(IDM_LV_FLOAT));
  if (!menu) return answer;
  // Only a pop-up can be tracked, so the first submenu is shown. It belongs to the loaded menu and
  // goes with it when that is destroyed.
  if (const HMENU popup = ::GetSubMenu(menu, 0))
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, m_ptMenu.x, m_ptMenu.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
  return answer;
}

void CPortListView::OnPing() { ToolCommand(IDS_LV_NOPING, IDS_CT_PING); }
void CPortListView::OnEchoTest() { ToolCommand(IDS_LV_NOECHO, IDS_CT_ECHOTEST); }

// Works on the row stored by the right click, not the selected one, and asks the document again,
// since the port may have changed while the menu was open. Without an address or any node the
// given message is shown and nothing is started.
void CPortListView::ToolCommand(UINT noAddressText, UINT keyId) {
  CListDocLink* link = DocLink();
  std::string sw, slot, port;
  char addr[64] = "";
  WORD nodes = 0;
  const bool known = link && m_lMenuRow >= 2 && GetRowText(m_lMenuRow, &sw, nullptr, &slot, &port) &&
                     link->FindPortInfo(sw.c_str(), slot.c_str(), port.c_str(), LV_INFO_ADDR, addr, &nodes);
  if (!known || !addr[0] || !nodes) {
    iFrameStringBox(noAddressText, nullptr, MB_OK | MB_ICONINFORMATION);
    return;
  }
  NETADDR device{};
  if (!bTextToAddr(&device, addr)) return;  // a text that is no address starts nothing
  korvel::LaunchTool(keyId, &device, korvel::ToolValues::AddressOnly, nullptr, nullptr, nullptr, nullptr);
}

// ---- Symbols --------------------------------------------------------------------------------------

int CPortListView::DrawCellProc(WORD row, WORD col, HDC dc, const RECT* cell, WORD selRow, WORD, void* context) {
  auto* view = static_cast<CPortListView*>(context);
  // The heading row and the label column get no symbol.
  if (!view || row == 1 || col == 1) return 0;
  CListDocLink* link = view->DocLink();
  std::string sw, slot, port;
  char type[64] = "";
  WORD nodes = 0;
  if (!link || !view->GetRowText(row, &sw, nullptr, &slot, &port) ||
      !link->FindPortInfo(sw.c_str(), slot.c_str(), port.c_str(), LV_INFO_TYPE, type, &nodes) || !type[0])
    std::snprintf(type, sizeof type, "UNCNCT");
  // The selected row differs only in the two numbers passed to the symbol. A port without a known
  // type is drawn as "UNCNCT", so its cell does not stay blank.
  if (row == selRow)
    vDrawDeviceSymbol(dc, cell, type, 51, 8, 0xC0C0C0);
  else
    vDrawDeviceSymbol(dc, cell, type, 204, 32, 0xC0C0C0);
  return 0;
}

// ---- Captions, printing, saving ----------------------------------------------------------------

void CPortListView::UpdateCaption() {
  CListDocLink* link = DocLink();
  std::string text = LoadString(m_wMode == LV_MODE_DOMAIN ? IDS_LV_DOMAIN_TITLE : IDS_LV_SWITCH_TITLE);
  // With a document the caption reads like "Switch Port Statistics - " and the name; without one
  // the title stands alone.
  if (link) text += " - " + link->CaptionName();
  SetCaption(text.c_str());
}

void CPortListView::PrintList() {
  if (!m_pSheet) return;
  BYTE info[PRINTINFO_SIZE];
  CString title;
  GetWindowText(title);
  NETADDR addr{};
  CListDocLink* link = DocLink();
  if (link) addr = link->Address();
  // The address is passed for a switch list only, since a domain's ports belong to several
  // switches.
  FillPrintInfo(info, std::string(static_cast<const char*>(title)),
                m_wMode == LV_MODE_SWITCH && link ? &addr : nullptr);
  m_pSheet->Print(info);
}

void CPortListView::SaveList() {
  if (!m_pSheet) return;
  BYTE info[PRINTINFO_SIZE];
  CString title;
  GetWindowText(title);
  NETADDR addr{};
  CListDocLink* link = DocLink();
  if (link) addr = link->Address();
  // The saved file gets the same title and address as the printout, so the two methods should be
  // changed together.
  FillPrintInfo(info, std::string(static_cast<const char*>(title)),
                m_wMode == LV_MODE_SWITCH && link ? &addr : nullptr);
  m_pSheet->SaveAsTab(this, info);
}

// ---- Resources ---------------------------------------------------------------------------------------

win::StringTable korvel::ListStrings() {
  // Column headings longer than 15 characters would be cut by DefineColumns.
  return {{IDS_LV_PORT, "Port"},
          {IDS_LV_MBS, "Mb/s"},
          {IDS_LV_ERRORS, "Error %"},
          {IDS_LV_UTIL, "Util %"},
          {IDS_LV_NAME, "Name"},
          {IDS_LV_SWITCH_TITLE, "Switch Port Statistics"},
          {IDS_LV_DOMAIN_TITLE, "Domain Port Statistics"},
          {IDS_LV_COMMUNITY_TITLE, "Switch Community Summary"},
          {IDS_LV_CMDLINE, "Command Line"},
          {IDS_LV_PING_KEY, "PING"},
          {IDS_LV_ECHO_KEY, "ECHOTEST"},
          {IDS_LV_NOPING, "LV-047: No device address is known for this port."},
          {IDS_LV_NOECHO, "LV-048: No device address is known for this port."}};
}

void korvel::RegisterListMenu(HINSTANCE module) {
  // The single pop-up must stay at position 0, where OnSheetRightClick fetches it, and its
  // identifiers must match those in the message map.
  win::RegisterMenu(module, IDM_LV_FLOAT, {{"&Float", {{"&Ping", ID_LV_PING}, {"&Echo Test", ID_LV_ECHOTEST}}}});
}
