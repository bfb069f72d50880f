// The community list: the community's domains (rows) against its switches
// (columns), an "X" where a switch is a member of the domain, built from
// the main frame's switch configuration result. See listview.h.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "include/setkav.h"
#include "korvel/listview.h"
#include "korvel/mainfrm.h"
#include "korvel/namer.h"
#include "korvel/resource.h"
#include "platform/afx/app.h"
#include "platform/afx/frame.h"
#include "platform/afx/msgbox.h"
#include "platform/win/memory.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

// Lays out a grid with one row per domain and one column per switch from a configuration result, a
// block that holds the handles of three tables: switches, domains and memberships. Build locks all
// of them for the whole pass, because the cells are read straight from the tables. Row 1 and
// column 1 are headings, so domain d is written to row d + 2 and switch k to column k + 2, and
// that numbering holds only until the closing sort. GetCellText takes off again the master mark
// that Build puts on a switch's name.
IMPLEMENT_DYNCREATE(CCommunityListView, CListView)

namespace {

// The community document keeps at most this many switches.
constexpr std::size_t kMaxAgents = 36;
constexpr int kColumnWidth = 15;
const char kMaster[] = " (M)";

// A table's entries that lie within its block.
std::size_t Entries(const win::GlobalLockGuard& t, std::size_t entrySize) {
  // A missing block, or one too short to hold the table's header, counts as an empty table.
  if (!t.data() || t.size() < cfgtable::kEntriesAt) return 0;
  const std::size_t n = le::get(t.data(), cfgtable::wCount);
  // The stored count is limited to the whole entries that fit: a count of 10 in a block with room
  // for 7 gives 7, so loops bounded by this result stay inside the block.
  return std::min(n, (t.size() - cfgtable::kEntriesAt) / entrySize);
}
// There is no range check here; i must be below what Entries returned for the same table and entry
// size.
const BYTE* Entry(const win::GlobalLockGuard& t, std::size_t i, std::size_t entrySize) {
  return t.data() + cfgtable::kEntriesAt + i * entrySize;
}

// One cell's text: a TAB would split it into two cells.
std::string CellText(std::string s) {
  std::replace(s.begin(), s.end(), '\t', ' ');
  return s;
}

}  // namespace

// One column is enough until a result arrives, because Build initialises the sheet again with the
// real number of columns.
void CCommunityListView::SetUpSheet() {
  if (!m_pSheet) return;
  if (!m_pSheetCtl && m_hWnd) UpdateData(FALSE);
  m_pSheet->InitSheet(12, 1);
}

// The handle is null when the main window is not a CMainFrame. Build only locks the block and
// never frees it.
HGLOBAL CCommunityListView::ConfigResult() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  return frame ? frame->GetConfigResult() : HGLOBAL{};
}

// Without a frame or a namer the address itself serves as the name, so the column still gets a
// heading.
void CCommunityListView::AgentName(const NETADDR* addr, char* out) {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (frame && frame->m_pNamer) {
    frame->NameOfAddress(addr, out);
    return;
  }
  vAddrToText(addr, out, NM_TEXT_SIZE);
}

void CCommunityListView::Build() {
  if (!m_pSheet) return;
  const HGLOBAL result = ConfigResult();
  // All the checks up to the table locks come before the first change to the sheet, so a missing
  // or short result leaves the present list standing.
  if (!result) return;
  win::GlobalLockGuard r(result);
  if (!r || r.size() < cfgjobresult::kSize) return;
  win::GlobalLockGuard agents(HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hAgents))});
  win::GlobalLockGuard domains(HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hDomains))});
  if (!agents || !domains) return;
  // The membership table may be missing: Entries then gives 0 and the domains are listed without a
  // single "X".
  win::GlobalLockGuard members(HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hMembers))});
  const std::size_t nAgents = std::min(Entries(agents, cfgagent::kSize), kMaxAgents);
  const std::size_t nDomains = Entries(domains, cfgdomain::kSize);
  const std::size_t nMembers = Entries(members, cfgmember::kSize);

  ShowWindow(SW_HIDE);
  CPssSheet& sheet = *m_pSheet;
  sheet.InitSheet(12, static_cast<int>(nAgents + 1));
  std::vector<COLDESC> cols(nAgents + 1);
  cols[0] = COLDESC{1, kColumnWidth, 0, COL_STRETCH, {}};
  for (std::size_t k = 1; k <= nAgents; ++k) {
    cols[k] = COLDESC{static_cast<WORD>(k + 1), kColumnWidth, 1024, 0, {}};
    // This numbered header only stands in at first; the switch's name is written to row 1 of the
    // same column further down.
    std::snprintf(cols[k].header, sizeof cols[k].header, "Port%zu", k);
  }
  sheet.DefineColumns(static_cast<int>(cols.size()), cols.data(), SHEET_HEADERBAR | SHEET_SELCOL | SHEET_SELROW,
                      nullptr, nullptr, nullptr);
  for (std::size_t d = 0; d < nDomains; ++d) sheet.AddRow();
  sheet.FreeCellMarks();
  // Marks go to the name cell of each domain and the heading cell of each switch. With 3 domains
  // and 2 switches these are cells (2,1), (3,1), (4,1), then (1,2) and (1,3).
  for (std::size_t d = 0; d < nDomains; ++d) sheet.MarkCell(static_cast<LONG>(d + 2), 1);
  for (std::size_t k = 0; k < nAgents; ++k) sheet.MarkCell(1, static_cast<LONG>(k + 2));

  sheet.SetRowText(1, 1, "Domain");
  for (std::size_t k = 0; k < nAgents; ++k) {
    const BYTE* a = Entry(agents, k, cfgagent::kSize);
    NETADDR addr{};
    std::memcpy(addr.bytes, a + cfgagent::addr.offset, NETADDR_SIZE);
    char name[64] = "";
    AgentName(&addr, name);
    std::string text = CellText(name);
    if (le::get(a, cfgagent::wKind) == 2) text += kMaster;
    sheet.SetRowText(1, static_cast<LONG>(k + 2), text.c_str());
  }
  CString none;
  AfxLoadString(IDS_NO_NAME, none);
  for (std::size_t d = 0; d < nDomains; ++d) {
    const BYTE* e = Entry(domains, d, cfgdomain::kSize);
    std::string name(le::get_text(e, cfgdomain::szName));
    if (name.empty()) name = static_cast<const char*>(none);
    const LONG row = static_cast<LONG>(d + 2);
    sheet.SetRowText(row, 1, CellText(name).c_str());
    const DWORD id = le::get(e, cfgdomain::dwId);
    for (std::size_t k = 0; k < nAgents; ++k) {
      const BYTE* sw = Entry(agents, k, cfgagent::kSize) + cfgagent::switchId.offset;
      bool member = false;
      // A member entry counts only when both the domain and the switch identifier match. The
      // search stops at the first hit, so duplicate entries change nothing.
      for (std::size_t m = 0; m < nMembers && !member; ++m) {
        const BYTE* me = Entry(members, m, cfgmember::kSize);
        member = le::get(me, cfgmember::dwDomain) == id &&
                 std::memcmp(me + cfgmember::switchId.offset, sw, CJ_SWITCH_ID_SIZE) == 0;
      }
      if (member) sheet.SetRowText(row, static_cast<LONG>(k + 2), "X");
    }
  }
  // Sorting has to come last, since the loops above find a domain's row by its index in the table.
  sheet.SortByColumn(1, 1);
  ShowWindow(SW_SHOW);

  // The panes are laid out again by a size change of the main window; its
  // size is then put back.
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->m_hWnd) return;
  if (auto* frame = dynamic_cast<CFrameWnd*>(main)) frame->RecalcLayout();
  RECT w{};
  ::GetWindowRect(main->m_hWnd, &w);
  // The window grows by one pixel each way and shrinks back, because setting the size it already
  // has would send no WM_SIZE.
  const int cx = w.right - w.left, cy = w.bottom - w.top;
  const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(main->m_hWnd, HWND{}, 0, 0, cx + 1, cy + 1, flags);
  ::SetWindowPos(main->m_hWnd, HWND{}, 0, 0, cx, cy, flags);
}

char* CCommunityListView::GetCellText(LONG row, LONG col, char* buf, int size) {
  CListView::GetCellText(row, col, buf, size);
  if (!buf || size <= 0) return buf;
  const std::size_t n = std::strlen(buf), m = sizeof kMaster - 1;
  // A cell reading "Lab (M)" is returned as "Lab", so callers get the name without the mark. The
  // sheet itself keeps the full text.
  if (n >= m && std::strcmp(buf + n - m, kMaster) == 0) buf[n - m] = '\0';
  return buf;
}

void CCommunityListView::UpdateCaption() { SetCaption(IDS_LV_COMMUNITY_TITLE); }

void CCommunityListView::PrintList() {
  if (!m_pSheet) return;
  BYTE info[PRINTINFO_SIZE];
  CString title;
  GetWindowText(title);
  // No address is passed, since the list covers several switches; FillPrintInfo leaves that field
  // zero.
  FillPrintInfo(info, std::string(static_cast<const char*>(title)), nullptr);
  m_pSheet->Print(info);
}

void CCommunityListView::SaveList() {
  if (!m_pSheet) return;
  BYTE info[PRINTINFO_SIZE];
  CString title;
  GetWindowText(title);
  FillPrintInfo(info, std::string(static_cast<const char*>(title)), nullptr);
  m_pSheet->SaveAsTab(this, info);
}
