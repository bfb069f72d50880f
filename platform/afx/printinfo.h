// The print job's state as the view's printing steps see it: CPrintInfo,
// and the print dialog record behind it (CPrintDialog).
//
// CView::OnFilePrint and OnFilePrintPreview make one CPrintInfo and hand it
// to OnPreparePrinting, OnBeginPrinting, OnPrepareDC, OnPrint and
// OnEndPrinting (viewprnt.cpp). The page range lives in the dialog record
// (m_pPD->m_pd): the minimum and maximum pages the document has (1 and
// 0xFFFF, "not known", until the view says) and the pages to print (all, or
// nFromPage..nToPage when PD_PAGENUMS is set). The dialog itself is the
// host's (Host::AskPrinter): it names the printer; CPrintInfo owns the
// printer DC made for it and deletes it. The window shown while a job
// prints, with its Cancel button, is here too (AfxPrintingWindow).
#pragma once

#include <optional>
#include <string>

#include "platform/afx/cstring.h"
#include "platform/afx/geom.h"
#include "platform/afx/object.h"
#include "platform/win/commdlg.h"
#include "platform/win/gdi.h"

class CWnd;

// The print (or print setup) dialog: a PRINTDLG record in m_pd and the
// printer the person chose. DoModal asks the host; the DC comes with
// PD_RETURNDC (or from CreatePrinterDC) and is the caller's to delete.
class CPrintDialog : public CObject {
  DECLARE_DYNAMIC(CPrintDialog)

 public:
  explicit CPrintDialog(BOOL print_setup, DWORD flags = PD_ALLPAGES | PD_NOPAGENUMS | PD_NOSELECTION,
                        CWnd* parent = nullptr);

  PRINTDLG m_pd;
  std::optional<win::PrinterInfo> m_printer;  // the choice, after DoModal or GetDefaults

  // IDOK with the printer chosen (and with PD_RETURNDC its DC in m_pd.hDC),
  // IDCANCEL when the person cancelled or no DC could be made.
  int DoModal();
  // The default printer without asking; FALSE when there is none.
  BOOL GetDefaults();
  // A new DC of the chosen printer (null when none was chosen).
  HDC CreatePrinterDC();
  HDC GetPrinterDC() const { return m_pd.hDC; }
  CString GetDeviceName() const;
  CString GetDriverName() const;
  CString GetPortName() const;

  BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
  BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
  int GetFromPage() const { return PrintRange() ? m_pd.nFromPage : -1; }
  int GetToPage() const { return PrintRange() ? m_pd.nToPage : -1; }
  int GetCopies() const { return m_pd.nCopies; }

 private:
  HWND owner_;
};

class CPrintInfo {
 public:
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  CPrintDialog* m_pPD;              // owned; its hDC (when set) is deleted with this object
  BOOL m_bDirect = FALSE;           // print without the dialog (the application's printer)
  BOOL m_bPreview = FALSE;          // drawing for the preview window, not a printer
  BOOL m_bContinuePrinting = TRUE;  // OnPrepareDC clears it to end the job before this page
  UINT m_nCurPage = 1;              // the page being prepared or printed
  UINT m_nNumPreviewPages = 1;      // pages the preview shows side by side (1 or 2)
  void* m_lpUserData = nullptr;     // the view's own
  CRect m_rectDraw;                 // the page's printable area in logical units (set per page)

  void SetMinPage(UINT page) { m_pPD->m_pd.nMinPage = static_cast<WORD>(page); }
  void SetMaxPage(UINT page) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(page); }
  UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
  UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
  // The pages to print: the dialog's range (PD_PAGENUMS), else all of them.
  UINT GetFromPage() const;
  UINT GetToPage() const;
};

// Makes sure info has a printer and its DC: the one already chosen, else
// the application's (CWinApp::m_printer), else the host's default. FALSE
// when there is no printer at all or its DC cannot be made.
BOOL AfxPrinterForJob(CPrintInfo* info);

// The window shown while OnFilePrint runs a job, null when none is running.
// Its Cancel button (IDCANCEL) ends the job after the page being printed.
HWND AfxPrintingWindow();
