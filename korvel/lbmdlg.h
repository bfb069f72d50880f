// The load balance dialogs of korvel: the parameter dialog (template 8103,
// "Load Balance Parameter") that the manager shows before each run, the
// modeless status dialog (template 8223, "Load Balance Manager Status")
// with its three green progress bars, made once and kept, and the domain
// selection dialog (template 1001, "Switch Domains") that the main frame's
// PickDomain runs: the names of the switch configuration result's
// domains, an unnamed one as "<No Name>"; OK without a choice says LV-014
// and stays open. Each centres itself on the main frame. One thread only.
#pragma once

#include "platform/afx/dialog.h"

constexpr UINT IDD_LBMPARAM = 8103;
constexpr UINT IDC_LBM_THRESHOLD = 8104;
constexpr UINT IDC_LBM_DETECT = 8105;
constexpr UINT IDC_LBM_ANALYSIS = 8106;
constexpr UINT IDC_LBM_NOTE = 8109;
constexpr UINT IDD_LBMSTATUS = 8223;
constexpr UINT IDC_LBM_BAR_DETECT = 8220;
constexpr UINT IDC_LBM_BAR_SETUP = 8221;
constexpr UINT IDC_LBM_BAR_ANALYSIS = 8222;

class CDomainSelDlg : public CDialog {
 public:
  CDomainSelDlg() : CDialog(1001) {}
  // After OK: the text of the chosen entry.
  CString m_strName;

  BOOL OnInitDialog() override;
  void OnOK() override;
};

// The caller sets the four fields before DoModal and reads the first three
// after OK: analysis minutes 2 ... 600, detection minutes 1 ... 60, the
// threshold 0.01 ... 99.9 percent, written "%0.2f".
class CLbmParamDlg : public CDialog {
 public:
  explicit CLbmParamDlg(CWnd* parent) : CDialog(IDD_LBMPARAM, parent) {}
  WORD m_wAnalysisMinutes = 0;
  WORD m_wDetectMinutes = 0;
  float m_fThreshold = 0.0f;
  WORD m_wUnconnected = 0;  // shows the note on unconnected ports

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
};

// Made modeless at once, hidden until shown. Bars: 0 detection (8220),
// 1 analysis (8222), 2 and 3 setup (8221); other bars are ignored.
class CLbmStatusDlg : public CDialog {
 public:
  explicit CLbmStatusDlg(CWnd* parent);
  void SetBar(int bar, int percent);
  void ShowParams(WORD detectMinutes, WORD analysisMinutes, float threshold);
  // The percentage a bar control shows (-1 for another control).
  int BarPercent(UINT control) const;
  // The green part of a bar of that client rectangle (empty when none).
  static RECT FilledRect(const RECT& client, int percent);

  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void DrawBar(UINT control, int percent);
  WORD m_wDetectMinutes = 0;
  WORD m_wAnalysisMinutes = 0;
  WORD m_wBars[3] = {};  // detection, analysis, setup
};
