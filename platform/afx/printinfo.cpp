// CPrintInfo and CPrintDialog: the print dialog record, the page range and
// the printer chosen through the host.
#include "platform/afx/printinfo.h"

#include "platform/afx/wnd.h"
#include "platform/win/host.h"

// Turns the host's printer choice into a device context for a print job. DoModal asks the person
// and GetDefaults takes the first printer listed; both leave the choice in m_printer, from which
// CreatePrinterDC works. CPrintInfo makes its record with PD_RETURNDC, so either call, when it
// succeeds, also fills m_pd.hDC for the job.
IMPLEMENT_DYNAMIC(CPrintDialog, CObject)

CPrintDialog::CPrintDialog(BOOL print_setup, DWORD flags, CWnd* parent) : owner_(AfxSafeHwnd(parent)) {
  m_pd.hwndOwner = owner_;
  m_pd.Flags = flags | (print_setup ? PD_PRINTSETUP : 0);
}

int CPrintDialog::DoModal() {
  std::optional<win::PrinterInfo> chosen = win::CurrentHost().AskPrinter(m_pd.hwndOwner);
  if (!chosen) return IDCANCEL;
  // A cancelled dialog leaves an earlier choice untouched, but a choice whose DC cannot be made
  // stays in m_printer although IDCANCEL is returned.
  m_printer = std::move(chosen);
  if (m_pd.Flags & PD_RETURNDC) {
    m_pd.hDC = CreatePrinterDC();
    if (!m_pd.hDC) return IDCANCEL;
  }
  return IDOK;
}

BOOL CPrintDialog::GetDefaults() {
  std::vector<win::PrinterInfo> printers = win::CurrentHost().Printers();
  if (printers.empty()) return FALSE;
  m_printer = printers.front();
  if (m_pd.Flags & PD_RETURNDC) {
    m_pd.hDC = CreatePrinterDC();
    if (!m_pd.hDC) return FALSE;
  }
  return TRUE;
}

HDC CPrintDialog::CreatePrinterDC() { return m_printer ? win::CreatePrinterDC(*m_printer) : HDC{}; }

CString CPrintDialog::GetDeviceName() const { return m_printer ? CString(m_printer->name) : CString(); }
CString CPrintDialog::GetDriverName() const { return m_printer ? CString(m_printer->driver) : CString(); }
CString CPrintDialog::GetPortName() const { return m_printer ? CString(m_printer->port) : CString(); }

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_RETURNDC | PD_NOSELECTION)) {
  SetMinPage(1);
  SetMaxPage(0xFFFF);
  m_pPD->m_pd.nFromPage = 1;
  m_pPD->m_pd.nToPage = 0xFFFF;
}

CPrintInfo::~CPrintInfo() {
  // The DC handle lives in the record, so it has to be deleted before the record is.
  if (m_pPD->m_pd.hDC) ::DeleteDC(m_pPD->m_pd.hDC);
  delete m_pPD;
}

UINT CPrintInfo::GetFromPage() const {
  // With PD_PAGENUMS set and nFromPage 3 this gives 3; without the flag, the minimum page.
  return m_pPD->PrintRange() ? m_pPD->m_pd.nFromPage : GetMinPage();
}

UINT CPrintInfo::GetToPage() const { return m_pPD->PrintRange() ? m_pPD->m_pd.nToPage : GetMaxPage(); }
