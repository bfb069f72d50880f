// The main frame's side of the load balance manager: "Load Balance
// Manager" (1314) starts a run with the frame's phase callback, which hands
// each phase to the domain document; "Load Balance Manager Status" (1315)
// shows the status dialog; "Abort Load Balance Manager" (1237) stops the
// run; their enable rules. The tick's stop poll and the close path's wait
// are in mainfrm.cpp. See mainfrm.h and lbm.h.
#include "korvel/frameutil.h"
#include "korvel/korvel.h"
#include "korvel/lbm.h"
#include "korvel/lbmdlg.h"
#include "korvel/mainfrm.h"
#include "korvel/resource.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
#include "platform/afx/cmdui.h"
#include "platform/win/host.h"

void CMainFrame::LbmPhase(WORD phase, DWORD user) {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (!frame || frame->GetSafeHwnd().raw() != static_cast<WORD>(user)) return;
  if (auto* doc = dynamic_cast<CVlanViewDoc*>(korvel::Docs().domain)) doc->PhaseChanged(phase);
}

void CMainFrame::DeleteLbm() {
  if (CKorvelApp* app = KorvelApp()) {
    if (app->m_pLbm == m_pLbm) {
      app->m_pLbm = nullptr;
      app->m_pLbmAnalysis = nullptr;
    }
  }
  delete m_pLbm;
  m_pLbm = nullptr;
}

int CMainFrame::StartLbm() {
  if (!m_pTopoEng) return 0;
  const WORD ports = m_pTopoEng->PortCount();
  if (ports > LBM_MAX_PORTS) {
    iFrameStringBox(IDS_LV043, nullptr, MB_ICONINFORMATION);
    return 0;
  }
  if (ports < 2) {
    iFrameStringBox(IDS_LV012, nullptr, MB_ICONINFORMATION);
    return 0;
  }
  DeleteLbm();
  auto* lbm = new CLbmFrame(m_pTopoEng);
  // The application knows the manager while it starts: the pop-ups made
  // during the start deliver to it.
  m_pLbm = lbm;
  if (CKorvelApp* app = KorvelApp()) {
    app->m_pLbm = lbm;
    app->m_pLbmAnalysis = lbm->Analysis();
  }
  if (!lbm->Start(&CMainFrame::LbmPhase, m_hWnd.raw())) {
    DeleteLbm();
    return 0;
  }
  return 1;
}

void CMainFrame::OnLbm() {
  if (m_pLbm && m_pLbm->bHasRun()) {
    if (iFrameStringBox(IDS_LV041, nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    BackToPortStatistics();
    // The restart makes a new topology engine: the manager of the old one
    // goes first.
    DeleteLbm();
    if (CDeviceViewDoc* doc = korvel::Docs().domain) doc->Restart(0);
    m_wStartLbmAfterRestart = 1;
    return;
  }
  // Before the domain's collection there is no engine and nothing to balance.
  StartLbm();
}

void CMainFrame::OnLbmStatus() {
  if (CLbmStatusDlg* status = korvel::lbm::StatusDialog()) status->ShowWindow(SW_SHOW);
}

void CMainFrame::OnAbortLbm() {
  if (m_pLbm) m_pLbm->Stop(0);
}

void CMainFrame::OnUpdateLbm(CCmdUI* ui) { ui->Enable(!m_pLbm || !m_pLbm->bParamsAccepted()); }

void CMainFrame::OnUpdateLbmStatus(CCmdUI* ui) { ui->Enable(korvel::lbm::StatusDialog() != nullptr); }

void CMainFrame::OnUpdateAbortLbm(CCmdUI* ui) { ui->Enable(m_pLbm && !m_pLbm->bStoppedSeen()); }
