// The load balance dialogs. See lbmdlg.h.
#include "platform/win/host.h"
#include "platform/win/module.h"
#include "platform/win/dialog.h"
#include "korvel/lbmdlg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "include/setkav.h"
#include "korvel/frameutil.h"
#include "korvel/korvel.h"
#include "korvel/resource.h"
#include "platform/afx/dc.h"
#include "platform/afx/gdiobj.h"
#include "platform/win/controls.h"
#include "platform/win/memory.h"

// Follows the result block to its domain table and fills the list from it. When either block
// cannot be locked the dialog still opens, with an empty list.
BOOL CDomainSelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  vCentreOnFrame(m_hWnd);
  char none[32];
  if (LoadString(AfxGetResourceHandle(), IDS_NO_NAME, none, sizeof none) == 0) std::snprintf(none, sizeof none, "<No Name>");
  const HGLOBAL result = KorvelApp()->m_hConfigResult;
  win::GlobalLockGuard r(result);
  if (!r || r.size() < cfgjobresult::kSize) return TRUE;
  win::GlobalLockGuard d(HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hDomains))});
  if (!d) return TRUE;
  const std::size_t n = le::get(d.data(), cfgtable::wCount);
  // Stops at the table's count or at the last entry that lies wholly inside the block, whichever
  // comes first.
  for (std::size_t i = 0; i < n && cfgtable::kEntriesAt + (i + 1) * cfgdomain::kSize <= d.size(); ++i) {
    std::string name(le::get_text(d.data() + cfgtable::kEntriesAt + i * cfgdomain::kSize, cfgdomain::szName));
    // An unnamed domain is listed under the substitute text, so choosing it gives m_strName that
    // text and not an empty string.
    if (name.empty()) name = none;
    ::SendDlgItemMessage(m_hWnd, static_cast<int>(IDC_DOMAIN_LIST), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  return TRUE;
}

void CDomainSelDlg::OnOK() {
  const LRESULT sel = ::SendDlgItemMessage(m_hWnd, static_cast<int>(IDC_DOMAIN_LIST), LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) {
    iFrameStringBox(IDS_LV014, nullptr, MB_ICONINFORMATION);
    return;
  }
  char text[64] = {};
  const LRESULT len = ::SendDlgItemMessage(m_hWnd, static_cast<int>(IDC_DOMAIN_LIST), LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
  // LB_GETTEXT takes no buffer size, so the length is asked first: up to 63 characters fit with
  // the closing zero.
  if (len >= 0 && len < static_cast<LRESULT>(sizeof text))
    ::SendDlgItemMessage(m_hWnd, static_cast<int>(IDC_DOMAIN_LIST), LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
  m_strName = text;
  EndDialog(IDOK);
}

// ---- The parameter dialog --------------------------------------------------------------------

BOOL CLbmParamDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (const HWND note = ::GetDlgItem(m_hWnd, static_cast<int>(IDC_LBM_NOTE)))
    ::ShowWindow(note, m_wUnconnected ? SW_SHOW : SW_HIDE);
  vCentreOnFrame(m_hWnd);
  return TRUE;
}

// Runs in both directions. The minutes go through int locals because a range check on a WORD would
// come too late: 65538 would already have become 2 and passed.
void CLbmParamDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  int analysis = m_wAnalysisMinutes;
  DDX_Text(dx, static_cast<int>(IDC_LBM_ANALYSIS), analysis);
  // The check directly follows the transfer of its own field, because a failed check puts the
  // focus on the control transferred last.
  DDV_MinMaxInt(dx, analysis, 2, 600);
  int detect = m_wDetectMinutes;
  DDX_Text(dx, static_cast<int>(IDC_LBM_DETECT), detect);
  DDV_MinMaxInt(dx, detect, 1, 60);
  // The threshold is shown with two decimals, not the class library's six
  // digits, and checked as a float.
  float threshold = m_fThreshold;
  if (dx->m_bSaveAndValidate) {
    DDX_Text(dx, static_cast<int>(IDC_LBM_THRESHOLD), threshold);
    DDV_MinMaxFloat(dx, threshold, 0.01f, 99.9f);
  } else {
    dx->PrepareEditCtrl(static_cast<int>(IDC_LBM_THRESHOLD));
    char text[32];
    std::snprintf(text, sizeof text, "%0.2f", static_cast<double>(threshold));
    ::SetDlgItemText(m_hWnd, static_cast<int>(IDC_LBM_THRESHOLD), text);
  }
  // A failed check leaves by an exception, so the members change only after all three values have
  // passed.
  if (dx->m_bSaveAndValidate) {
    m_wAnalysisMinutes = static_cast<WORD>(analysis);
    m_wDetectMinutes = static_cast<WORD>(detect);
    m_fThreshold = threshold;
  }
}

// ---- The status dialog -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLbmStatusDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {
// In the order of m_wBars. The control ids run detection, setup, analysis, so an index cannot be
// had by subtracting ids.
constexpr UINT kBarControls[3] = {IDC_LBM_BAR_DETECT, IDC_LBM_BAR_ANALYSIS, IDC_LBM_BAR_SETUP};
constexpr COLORREF kBarGreen = RGB(0, 128, 0);
}  // namespace

// Create sends WM_INITDIALOG before it returns, so OnInitDialog runs inside this constructor, and
// a derived class's override would not be reached.
CLbmStatusDlg::CLbmStatusDlg(CWnd* parent) : CDialog(IDD_LBMSTATUS, parent) { Create(IDD_LBMSTATUS, parent); }

BOOL CLbmStatusDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (WORD& b : m_wBars) b = 0;
  vCentreOnFrame(m_hWnd);
  return TRUE;
}

void CLbmStatusDlg::SetBar(int bar, int percent) {
  int k;
  if (bar == 0)
    k = 0;
  else if (bar == 1)
    k = 1;
  else if (bar == 2 || bar == 3)
    k = 2;
  else
    return;
  // Stored before the window test, so BarPercent answers the new value even without a window.
  m_wBars[k] = static_cast<WORD>(std::clamp(percent, 0, 100));
  if (!::IsWindow(m_hWnd)) return;
  const HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(kBarControls[k]));
  if (!control) return;
  RECT r{};
  ::GetWindowRect(control, &r);
  // GetWindowRect gives screen coordinates and InvalidateRect wants the dialog's, so both corners
  // are converted. Erasing is asked for because DrawBar only adds green and clears nothing.
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ::ScreenToClient(m_hWnd, &tl);
  ::ScreenToClient(m_hWnd, &br);
  RECT inDialog{tl.x, tl.y, br.x, br.y};
  ::InvalidateRect(m_hWnd, &inDialog, TRUE);
}

int CLbmStatusDlg::BarPercent(UINT control) const {
  for (int k = 0; k < 3; ++k)
    if (kBarControls[k] == control) return m_wBars[k];
  return -1;
}

void CLbmStatusDlg::ShowParams(WORD detectMinutes, WORD analysisMinutes, float threshold) {
  m_wDetectMinutes = detectMinutes;
  m_wAnalysisMinutes = analysisMinutes;
  if (!::IsWindow(m_hWnd)) return;
  char text[32];
  std::snprintf(text, sizeof text, "%d", detectMinutes);
  ::SetDlgItemText(m_hWnd, static_cast<int>(IDC_LBM_DETECT), text);
  std::snprintf(text, sizeof text, "%d", analysisMinutes);
  ::SetDlgItemText(m_hWnd, static_cast<int>(IDC_LBM_ANALYSIS), text);
  std::snprintf(text, sizeof text, "%0.2f", static_cast<double>(threshold));
  ::SetDlgItemText(m_hWnd, static_cast<int>(IDC_LBM_THRESHOLD), text);
}

// Multiplies before dividing so that integer division does not lose the percentage. For a client
// of 200 x 20 at 50 percent the right edge is 100, and the margins give left 2, top 2, right 98,
// bottom 19. At 1 percent right becomes 0, below left, and DrawBar draws nothing.
RECT CLbmStatusDlg::FilledRect(const RECT& client, int percent) {
  const int pct = std::clamp(percent, 0, 100);
  RECT r = client;
  r.right = client.left + pct * (client.right - client.left) / 100;
  r.left += 2;
  r.top += 2;
  r.right = std::max<LONG>(r.right - 2, 0);
  r.bottom -= 1;
  return r;
}

void CLbmStatusDlg::OnPaint() {
  // The default handling comes first and validates the update region; the bars are then drawn
  // through device contexts of their own controls.
  Default();
  for (int k = 0; k < 3; ++k) DrawBar(kBarControls[k], m_wBars[k]);
}

void CLbmStatusDlg::DrawBar(UINT control, int percent) {
  CWnd* bar = GetDlgItem(static_cast<int>(control));
  if (!bar) return;
  RECT client{};
  bar->GetClientRect(&client);
  const RECT fill = FilledRect(client, percent);
  if (fill.right <= fill.left || fill.bottom <= fill.top) return;
  CClientDC dc(bar);
  CBrush green;
  if (!green.CreateSolidBrush(kBarGreen)) return;
  dc.FillRect(&fill, &green);
}
