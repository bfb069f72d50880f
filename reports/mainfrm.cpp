// CMainFrame: creation, panes and bars, the first fetch, live blocks,
// Update, the group list, export and the commands. See mainfrm.h.
#include "reports/mainfrm.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "include/plenor.h"
#include "include/trawlapi.h"
#include "platform/afx/cmdui.h"
#include "platform/afx/create.h"
#include "platform/afx/doc.h"
#include "platform/afx/filedlg.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/wmmap.h"
#include "platform/win/codepage.h"
#include "platform/win/atom.h"
#include "platform/win/controls.h"
#include "platform/win/ctl3d.h"
#include "platform/win/font.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "reports/listvw.h"
#include "reports/repini.h"
#include "reports/reprapp.h"
#include "reports/reprdoc.h"
#include "reports/reprview.h"
#include "reports/resource.h"
#include "reports/tblgrpdlg.h"

namespace reports {
namespace {

// Builds the frame around two panes and keeps the chart, the table, the tool bar and one data
// block in step. m_hData is the block on show, and the table works from the same handle, so a
// replacement runs in a fixed order: ClearTable, free the old block, store the new one, FillTable,
// AfterRefill. FetchData only stores the first block, copies its header fields into the
// application object and fills the group list; the rows come through FillTable from OnDataLive or
// OnUpdateTable. Chart requests travel the other way, from the chart pane through m_chartSource to
// the table's selections.
const UINT g_wmLive = RegisterWindowMessage(kTrawlLiveMessage);
const UINT g_wmShutdown = RegisterWindowMessage(kSystemShutdownMessage);

// The frame whose live rows BTRAWLDATARESP stops.
CMainFrame* g_frame = nullptr;

// The tool bar: Save, Print, -, Line, Bar, Pie, -, Absolute, Delta, Update,
// -, Create Table Group, -, (12 pixels), (the group list), Context Help.
const UINT kButtons[] = {ID_FILE_SAVE,   ID_FILE_PRINT,     ID_SEPARATOR,    ID_GRAPH_LINE,
                         ID_GRAPH_BAR,   ID_GRAPH_PIE,      ID_SEPARATOR,    ID_TABLE_ABSOLUTE,
                         ID_TABLE_DELTA, ID_TABLE_UPDATE,   ID_SEPARATOR,    ID_GROUP_CREATE,
                         ID_SEPARATOR,   ID_SEPARATOR,      ID_SEPARATOR,    ID_CONTEXT_HELP};
// Indexes into kButtons, counted from 0: 12, 13 and 14 are the three separators after
// ID_GROUP_CREATE. A button added or removed before them shifts both numbers, or OnCreate would
// widen the wrong entries.
constexpr int kListButton = 14;
constexpr int kGapButton = 13;

constexpr const char* kSaveFilter =
    "Tabbed Files (*.tab) | *.tab | HTML3 Pages (*.ht3) |             *.ht3 | HTML Pages (*.htm) | *.htm | All "
    "Files (*.*) | *.* ||";

}  // namespace

// Before the frame exists or after it is gone, status 2 still answers 0 but changes nothing.
int BTRAWLDATARESP(WORD, WORD, WORD, WORD status) {
  if (status == 2) {
    if (g_frame) g_frame->m_bStop = 1;
    return 0;
  }
  return 1;
}

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ENDSESSION()
  ON_WM_SYSCOLORCHANGE()
  ON_REGISTERED_MESSAGE(g_wmLive, OnDataLive)
  ON_REGISTERED_MESSAGE(g_wmShutdown, OnSystemShutdown)
  ON_CBN_SELCHANGE(ID_GROUP_LIST, OnSelectGroup)
  ON_COMMAND(ID_GRAPH_LINE, OnGraphLine)
  ON_COMMAND(ID_GRAPH_BAR, OnGraphBar)
  ON_COMMAND(ID_GRAPH_PIE, OnGraphPie)
  ON_COMMAND(ID_TABLE_DELTA, OnShowDelta)
  ON_COMMAND(ID_TABLE_ABSOLUTE, OnShowAbsolute)
  ON_COMMAND(ID_TABLE_UPDATE, OnUpdateTable)
  ON_COMMAND(ID_GROUP_CREATE, OnCreateGroup)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
  ON_COMMAND(ID_DEFAULT_HELP, OnHelpIndex)
  ON_COMMAND(ID_HELP_INDEX, OnHelpIndex)
  ON_COMMAND(ID_HELP_USING, OnHelpUsing)
  ON_COMMAND(ID_HELP, OnHelp)
  ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
  ON_UPDATE_COMMAND_UI(ID_GRAPH_LINE, OnUpdateLine)
  ON_UPDATE_COMMAND_UI(ID_GRAPH_BAR, OnUpdateRowChart)
  ON_UPDATE_COMMAND_UI(ID_GRAPH_PIE, OnUpdateRowChart)
  ON_UPDATE_COMMAND_UI(ID_TABLE_DELTA, OnUpdateDelta)
  ON_UPDATE_COMMAND_UI(ID_TABLE_ABSOLUTE, OnUpdateAbsolute)
  ON_UPDATE_COMMAND_UI(ID_TABLE_UPDATE, OnUpdateUpdate)
  ON_UPDATE_COMMAND_UI(ID_GROUP_CREATE, OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateAlways)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() { g_frame = this; }
CMainFrame::~CMainFrame() {
  // Clears the pointer only if it is this frame's, so a frame created later keeps its
  // registration.
  if (g_frame == this) g_frame = nullptr;
}

// The base call creates the window, and with it the bars and panes, so the size can only be set
// afterwards. On a 1024 x 768 screen the corner lands at (302, 184).
BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD style, CWnd* parent, CCreateContext* context) {
  if (!CFrameWnd::LoadFrame(nIDResource, style, parent, context)) return FALSE;
  // 420 x 400, centred on the screen.
  ::SetWindowPos(m_hWnd, HWND{}, (::GetSystemMetrics(SM_CXSCREEN) - 420) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - 400) / 2, 420, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

// Returning -1 from WM_CREATE makes the window creation fail, so a frame that lacks one of its
// bars or the group list does not come up.
int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  CGroupToolBar& bar = m_wndToolBar;
  if (!bar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR)) return -1;
  if (!bar.LoadBitmap(IDB_TOOLBAR)) return -1;
  if (!bar.SetButtons(kButtons, static_cast<int>(std::size(kButtons)))) return -1;
  bar.SetSizes(SIZE{26, 26}, SIZE{20, 20});
  // The slot gets its width of 100 before GetItemRect is asked, because the combo box is placed in
  // the rectangle that comes back.
  bar.SetButtonInfo(kListButton, ID_GROUP_LIST, TBBS_SEPARATOR, 100);
  bar.SetButtonInfo(kGapButton, ID_SEPARATOR, TBBS_SEPARATOR, 12);
  RECT r;
  bar.GetItemRect(kListButton, &r);
  r.top = 2;
  // For a drop-down combo box the height includes the opened list, so these 60 pixels are mostly
  // the list and not the closed field.
  r.bottom = 62;
  // The style has no CBS_SORT: entries must stay in the order added, because OnSelectGroup tells
  // predefined from user groups by index. The control id passed as the menu handle is the one
  // ON_CBN_SELCHANGE is mapped to.
  const HWND list = ::CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                                   r.left, r.top, r.right - r.left, r.bottom - r.top, bar.m_hWnd,
                                   HMENU{static_cast<WORD>(ID_GROUP_LIST)}, AfxGetInstanceHandle(), nullptr);
  if (!list || !bar.m_list.Attach(list)) return -1;
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR)) return -1;
  const UINT panes[] = {ID_SEPARATOR};
  if (!m_wndStatusBar.SetIndicators(panes, 1)) return -1;
  // Set last, so the application gets its main window only once all the bars exist.
  AfxGetApp()->m_pMainWnd = this;
  return 0;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  if (!m_wndSplitter.CreateStatic(this, 2, 1)) return FALSE;
  // Row 0 starts 150 pixels high; the table in row 1 takes the height that is left.
  if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CReprView), SIZE{0, 150}, context)) return FALSE;
  if (!m_wndSplitter.CreateView(1, 0, RUNTIME_CLASS(CListView), SIZE{0, 0}, context)) return FALSE;
  // The casts hold because the same cells were created from these two classes just above.
  m_pChartView = static_cast<CReprView*>(m_wndSplitter.GetPane(0, 0));
  m_pTableView = static_cast<CListView*>(m_wndSplitter.GetPane(1, 0));
  // The charts take their data from the table's selections.
  m_pChartView->m_chartSource = [this](int kind, BYTE* chart) {
    // 0 is none of the CD_ results, so it cannot pass for CD_OK.
    if (!m_pTableView) return 0;
    // Every kind but the line chart is built from the selected row, which is why bar and pie share
    // one branch.
    return kind == kChartLine ? m_pTableView->GetLineChartData(chart) : m_pTableView->GetRowChartData(chart);
  };
  // The address and block name may not be known yet; FetchData sets the caption again once it has
  // read them.
  SetTableCaption();
  return TRUE;
}

void CMainFrame::SetTableCaption() {
  CReprApp* app = ReprApp();
  char head[32] = {};
  ::LoadString(AfxGetResourceHandle(), IDS_STATS_CAPTION, head, static_cast<int>(sizeof head));
  // "%s%s (%s)", at most 63 characters.
  std::string caption = std::string(head) + app->m_szAddrText + " (" + app->m_szBlockName + ")";
  caption.resize(win::FitText(caption, 63));
  m_strTableCaption = caption.c_str();
  // The text is kept in m_strTableCaption even while the pane has no window. SWP_FRAMECHANGED then
  // has the non-client area recalculated, which a new text alone need not do.
  if (m_pTableView && m_pTableView->m_hWnd) {
    m_pTableView->SetWindowText(caption.c_str());
    ::SetWindowPos(m_pTableView->m_hWnd, HWND{}, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
}

int CMainFrame::FetchData() {
  CReprApp* app = ReprApp();
  // Collection id 0 means none and fails without asking the service.
  bool ok = app->m_dwCollId != 0 && iTrawlGetData(0, app->m_dwCollId, &m_hData) == TR_OK;
  if (ok) {
    const auto* b = static_cast<const BYTE*>(lpLockMem(m_hData, __FILE__, __LINE__));
    // The block must hold a whole header before any field is read from it.
    ok = b && GlobalSize(m_hData) >= trawl::kHeaderSize;
    if (ok) {
      app->m_addr = corvan::ReadAddr(b, trawl::kBlkAddr.offset);
      vAddrToText(&app->m_addr, app->m_szAddrText);
      std::memcpy(app->m_szDevName, app->m_szAddrText, sizeof app->m_szAddrText);  // an address text fits
      const std::string_view name = le::get_text(b, trawl::kBlkName);
      const std::size_t n = win::FitText(name, kBlockNameMax);
      // The terminator goes to index n, so m_szBlockName needs room for kBlockNameMax + 1 bytes.
      std::memcpy(app->m_szBlockName, name.data(), n);
      app->m_szBlockName[n] = '\0';
      app->m_wDevType = static_cast<WORD>(le::get(b, trawl::kBlkType));
      SetTableCaption();
    }
    // Tests b and not ok: a block that locked but was too short must be unlocked too, before it is
    // freed below.
    if (b) vUnlockMem(m_hData, __FILE__, __LINE__);
  }
  if (ok) {
    if (iTrawlIsLive(0, app->m_dwCollId, 0) == 1) m_bLive = 1;
    FillGroupCombo();
    return kFetchOk;
  }
  // The handle is cleared before DestroyWindow because OnDestroy frees whatever m_hData still
  // holds, and the block would be freed twice. Nothing after DestroyWindow may touch a member.
  if (m_hData) vFreeMem(m_hData, __FILE__, __LINE__);
  m_hData = HGLOBAL{};
  DestroyWindow();
  return kFetchFailed;
}

// Only appends, so a caller that refills the list must empty it first, as OnCreateGroup does.
// Predefined groups come first, then the user's: with 3 groups and the names "Disk,Net," indexes 0
// to 2 are "Group 1" to "Group 3", and 3 and 4 are Disk and Net. A block without predefined groups
// adds nothing, not even user groups.
void CMainFrame::FillGroupCombo() {
  const HWND list = GroupList();
  if (!list) return;
  const auto* b = m_hData ? static_cast<const BYTE*>(lpLockMem(m_hData, __FILE__, __LINE__)) : nullptr;
  if (b && GlobalSize(m_hData) >= trawl::kHeaderSize) {
    const DWORD groups = le::get(b, trawl::kBlkGroupCount);
    if (groups > 0) {
      for (DWORD g = 1; g <= groups; ++g) {
        char text[24];
        std::snprintf(text, sizeof text, "Group %u", static_cast<unsigned>(g));
        ::SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      }
      const std::string section(le::get_text(b, trawl::kBlkSection));
      char names[930];
      int count = 0;
      // RC_OK also comes back for a count of 0. The count only opens the way; how many entries are
      // added depends on the pieces in names.
      if (IniReadGroupNames(section.c_str(), names, sizeof names, &count) == RC_OK && count > 0)
        for (const std::string& n : SplitList(names))
          ::SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    }
    ::SendMessage(list, CB_SETCURSEL, 0, 0);
  }
  if (b) vUnlockMem(m_hData, __FILE__, __LINE__);
  // The font is made once and lives in the tool bar object, since the control uses it without
  // owning it. The flag is set only on success, so a failed attempt is repeated at the next fill.
  if (!m_bFontMade) {
    LOGFONT lf{};
    // A negative height asks for a character height of 8 pixels rather than a cell height.
    lf.lfHeight = -8;
    lf.lfWeight = 400;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    if (m_wndToolBar.m_font.CreateFontIndirect(&lf)) {
      ::SendMessage(list, WM_SETFONT, static_cast<WPARAM>(m_wndToolBar.m_font.m_hObject.raw()), TRUE);
      m_bFontMade = 1;
    }
  }
}

void CMainFrame::OnSelectGroup() {
  const HWND list = GroupList();
  const LRESULT sel = ::SendMessage(list, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers a negative value when nothing is selected; this test also makes the later
  // cast to DWORD valid.
  if (sel < 0 || !m_pTableView || !m_hData) return;
  // The item's text, at most 31 characters of it.
  const LRESULT len = ::SendMessage(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0);
  if (len < 0) return;
  // One character more than the reported length, for the terminator that CB_GETLBTEXT writes.
  std::string text(static_cast<std::size_t>(len) + 1, '\0');
  ::SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text.data()));
  text.resize(win::FitText(text.c_str(), 31));
  // Both values are copied out so that the lock is released before the table is called.
  DWORD groups = 0;
  std::string section;
  {
    win::GlobalLockGuard g(m_hData);
    if (!g.data() || g.size() < trawl::kHeaderSize) return;
    groups = le::get(g.data(), trawl::kBlkGroupCount);
    section = std::string(le::get_text(g.data(), trawl::kBlkSection));
  }
  // The index decides the kind, not the text, so a user group that happens to be named "Group 2"
  // is still looked up in the INI file. Index 2 of 3 groups has the text "Group 3" and selects
  // group 3.
  if (static_cast<DWORD>(sel) < groups) {
    int group = 0;
    if (std::sscanf(text.c_str(), "Group %d", &group) == 1) m_pTableView->SelectGroup({}, group);
    return;
  }
  char value[960];
  // A user group's key is its own name, in the section named by the block. If it cannot be read,
  // the table keeps its present marking.
  if (IniReadKey(section.c_str(), text.c_str(), value, sizeof value) != RC_OK) return;
  std::vector<std::string> names = SplitList(value);
  if (names.size() > 31) names.resize(31);
  for (std::string& n : names)
    n.resize(win::FitText(n, 63));
  // An empty list with group 0 would mean "keep the marking" to SelectGroup, so it is not sent.
  if (!names.empty()) m_pTableView->SelectGroup(names, 0);
}

// Resets only the frame's check marks and list. CB_SETCURSEL sends no CBN_SELCHANGE, so
// OnSelectGroup does not run and the table is not told.
void CMainFrame::AfterRefill() {
  m_bDelta = 0;
  m_bAbsolute = 1;
  if (GroupList()) ::SendMessage(GroupList(), CB_SETCURSEL, 0, 0);
}

// wParam carries the block handle in its low word. The first block replaces the fetched one and
// becomes the frame's; later ones only add a row and never become m_hData. m_bFirstLive is not
// reset by Update, so live rows go on being appended to the refreshed table.
LRESULT CMainFrame::OnDataLive(WPARAM wParam, LPARAM) {
  if (m_bStop) return 1;
  const HGLOBAL block{static_cast<WORD>(wParam)};
  if (!m_bFirstLive) {
    // The table lets go of the old block before it is freed.
    if (m_pTableView) m_pTableView->ClearTable();
    if (m_hData) vFreeMem(m_hData, __FILE__, __LINE__);
    m_hData = block;
    m_bFirstLive = 1;
    if (m_pTableView) m_pTableView->FillTable(m_hData);
    AfterRefill();
    ShowWindow(SW_SHOWNORMAL);
  } else if (m_pTableView) {
    m_pTableView->AppendLiveRow(block);
  }
  return 1;
}

void CMainFrame::OnUpdateTable() {
  CReprApp* app = ReprApp();
  // Fetched into a local handle, so a failed request leaves the old block and table as they are.
  HGLOBAL fresh{};
  if (iTrawlGetData(0, app->m_dwCollId, &fresh) != TR_OK) return;
  // The table must let go of the old block before it is freed, and the chart built from its
  // selections is emptied with it.
  if (m_pTableView) m_pTableView->ClearTable();
  if (m_pChartView && m_pChartView->m_hWnd) m_pChartView->ClearChart();
  if (m_hData) vFreeMem(m_hData, __FILE__, __LINE__);
  m_hData = fresh;
  if (m_pTableView) m_pTableView->FillTable(m_hData);
  AfterRefill();
  // Asked again because the collection may have ended since; 0 greys the Update button.
  m_bLive = iTrawlIsLive(0, app->m_dwCollId, 0) == 1 ? 1 : 0;
}

void CMainFrame::OnFileSave() {
  CFileDialog dlg(FALSE, nullptr, "*.tab", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter, this);
  if (dlg.DoModal() != IDOK) return;
  const CString path = dlg.GetPathName();
  // The service gets the frame's block and not the table's rows, so rows appended from later live
  // blocks are not part of the export.
  if (iTrawlSaveFile(path, m_hData, 0) != TR_OK) {
    AfxMessageBox(IDS_SAVE_FAILED, MB_ICONINFORMATION);
    return;
  }
  CReprApp* app = ReprApp();
  // The title changes only after a successful save.
  std::snprintf(app->m_szDocTitle, sizeof app->m_szDocTitle, "%s", static_cast<const char*>(dlg.GetFileTitle()));
  if (CDocument* doc = GetActiveDocument()) doc->SetTitle(app->m_szDocTitle);
}

void CMainFrame::OnCreateGroup() {
  CTableGroupDlg dlg(m_hData, this);
  if (dlg.DoModal() != IDOK) return;
  // FillGroupCombo appends, so without this each entry would show twice.
  if (GroupList()) ::SendMessage(GroupList(), CB_RESETCONTENT, 0, 0);
  FillGroupCombo();
}

void CMainFrame::OnGraphLine() {
  if (m_pChartView) m_pChartView->OnGraphLine();
}
void CMainFrame::OnGraphBar() {
  if (m_pChartView) m_pChartView->OnGraphBar();
}
void CMainFrame::OnGraphPie() {
  if (m_pChartView) m_pChartView->OnGraphPie();
}
void CMainFrame::OnFilePrint() {
  if (m_pChartView) m_pChartView->PrintChart();
}
void CMainFrame::OnFilePrintPreview() {
  if (m_pChartView) m_pChartView->PreviewChart();
}

// The two flags are kept opposite; they drive the check marks of the Delta and Absolute buttons.
void CMainFrame::OnShowDelta() {
  if (m_pTableView) m_pTableView->SetValueMode(kShowDelta);
  m_bDelta = 1;
  m_bAbsolute = 0;
}

void CMainFrame::OnShowAbsolute() {
  if (m_pTableView) m_pTableView->SetValueMode(kShowAbsolute);
  m_bDelta = 0;
  m_bAbsolute = 1;
}

void CMainFrame::OnUpdateLine(CCmdUI* ui) { ui->Enable(m_pTableView && m_pTableView->m_nChartCols > 0); }
// Row 0 stands for no selection, so the bar and pie charts need a selected row.
void CMainFrame::OnUpdateRowChart(CCmdUI* ui) { ui->Enable(m_pTableView && m_pTableView->m_lSelRow != 0); }
void CMainFrame::OnUpdateDelta(CCmdUI* ui) {
  ui->Enable(TRUE);
  ui->SetCheck(m_bDelta);
}
void CMainFrame::OnUpdateAbsolute(CCmdUI* ui) {
  ui->Enable(TRUE);
  ui->SetCheck(m_bAbsolute);
}
void CMainFrame::OnUpdateUpdate(CCmdUI* ui) { ui->Enable(m_bLive); }
void CMainFrame::OnUpdateAlways(CCmdUI* ui) { ui->Enable(TRUE); }

LRESULT CMainFrame::OnSystemShutdown(WPARAM, LPARAM) {
  OnClose();
  return 1;
}

void CMainFrame::OnEndSession(BOOL ending) {
  // WM_ENDSESSION also arrives with FALSE, when the session goes on after all; the frame then
  // stays open.
  if (ending) OnClose();
}

void CMainFrame::OnSysColorChange() {
  // The default handling comes first, then Ctl3d picks up the new system colours.
  Default();
  Ctl3dColorChange();
}

// Same order as in a refill: the table lets go, then the block is freed. After a failed FetchData
// the handle is already 0 and nothing is freed.
void CMainFrame::OnDestroy() {
  if (m_pTableView) m_pTableView->ClearTable();
  if (m_hData) vFreeMem(m_hData, __FILE__, __LINE__);
  m_hData = HGLOBAL{};
  CFrameWnd::OnDestroy();
}

}  // namespace reports
