// The application's printer: print setup (the host's printer dialog), the
// printer it remembers in m_printer, and the printer a job without a dialog
// uses (the one chosen, else the host's default).
#include <vector>

#include "platform/afx/app.h"
#include "platform/afx/printinfo.h"
#include "platform/win/host.h"

void CWinApp::OnFilePrintSetup() {
  CPrintDialog dialog(TRUE, PD_ALLPAGES | PD_NOPAGENUMS | PD_NOSELECTION, AfxGetMainWnd());
  if (dialog.DoModal() == IDOK) m_printer = dialog.m_printer;
}

BOOL CWinApp::GetPrinterDeviceDefaults(win::PrinterInfo* out) {
  if (m_printer) {
    if (out) *out = *m_printer;
    return TRUE;
  }
  std::vector<win::PrinterInfo> printers = win::CurrentHost().Printers();
  if (printers.empty()) return FALSE;
  if (out) *out = printers.front();
  return TRUE;
}

BOOL AfxPrinterForJob(CPrintInfo* info) {
  if (!info) return FALSE;
  CPrintDialog* pd = info->m_pPD;
  if (pd->m_pd.hDC) return TRUE;
  if (!pd->m_printer) {
    win::PrinterInfo printer;
    if (CWinApp* app = AfxGetApp()) {
      if (!app->GetPrinterDeviceDefaults(&printer)) return FALSE;
    } else {
      std::vector<win::PrinterInfo> printers = win::CurrentHost().Printers();
      if (printers.empty()) return FALSE;
      printer = printers.front();
    }
    pd->m_printer = printer;
  }
  pd->m_pd.hDC = pd->CreatePrinterDC();
  return pd->m_pd.hDC ? TRUE : FALSE;
}
