// The view's print command: DoPreparePrinting (the print dialog through the
// host) and OnFilePrint (the job: StartDoc, the pages through OnPrepareDC
// and OnPrint, EndDoc), with the window that shows the job and cancels it.
//
// The page loop: OnPreparePrinting may refuse; a printer DC is attached to a
// CDC marked as printing; OnBeginPrinting; StartDoc with the document's
// title; then for each page from GetFromPage to GetToPage (clamped to the
// document's pages): OnPrepareDC, which may end the job by clearing
// m_bContinuePrinting; m_rectDraw is the printable area in logical units;
// StartPage, OnPrint, EndPage. A failure ends the job with AbortDoc and is
// told in a message box, a Cancel ends it quietly; OnEndPrinting runs once
// whatever happened after OnBeginPrinting. The main window is disabled while
// the job runs; the abort procedure lets the Cancel button's messages
// through between pages.
#include <string>

#include "platform/afx/app.h"
#include "platform/afx/dc.h"
#include "platform/afx/doc.h"
#include "platform/afx/frame.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/printinfo.h"
#include "platform/afx/view.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/message.h"
#include "platform/win/syscolor.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace {

constexpr const char* kPrintingClass = "AfxPrinting";
constexpr int kPageLineId = 101;

HWND g_printing{};
bool g_busy = false;  // a job is running (its window may have failed to open)
bool g_cancelled = false;

LRESULT PrintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        g_cancelled = true;
        ::EnableWindow(::GetDlgItem(hwnd, IDCANCEL), FALSE);
      }
      return 0;
    case WM_CLOSE:  // the same as Cancel; the job destroys the window
      g_cancelled = true;
      return 0;
    default:
      return ::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// The window that names the job and the page and offers Cancel.
HWND ShowPrintingWindow(HWND owner, const std::string& document, const std::string& printer) {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    wc.lpfnWndProc = PrintingProc;
    wc.hbrBackground = HBRUSH{static_cast<WORD>(COLOR_BTNFACE + 1)};
    wc.lpszClassName = kPrintingClass;
    registered = ::RegisterClass(&wc) != 0;
    if (!registered) return HWND{};
  }
  constexpr int kWidth = 280, kHeight = 150;
  RECT centre{0, 0, 640, 480};
  if (owner) ::GetWindowRect(owner, &centre);
  const int x = (centre.left + centre.right - kWidth) / 2;
  const int y = (centre.top + centre.bottom - kHeight) / 2;
  HWND w = ::CreateWindowEx(0, kPrintingClass, "Printing", WS_POPUP | WS_CAPTION | WS_BORDER, x, y, kWidth,
                            kHeight, owner, HMENU{}, HINSTANCE{}, nullptr);
  if (!w) return HWND{};
  const std::string what = document + "\non " + printer;
  ::CreateWindow("STATIC", what.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 8, kWidth - 20, 40, w, HMENU{},
                 HINSTANCE{}, nullptr);
  ::CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 50, kWidth - 20, 20, w,
                 HMENU{static_cast<WORD>(kPageLineId)}, HINSTANCE{}, nullptr);
  ::CreateWindow("BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, (kWidth - 80) / 2, 78, 80,
                 26, w, HMENU{static_cast<WORD>(IDCANCEL)}, HINSTANCE{}, nullptr);
  ::ShowWindow(w, SW_SHOWNORMAL);
  ::UpdateWindow(w);
  return w;
}

// Between pages: the messages waiting (the Cancel button's among them) are
// handled; FALSE once the person cancelled or the program is quitting.
BOOL PrintAbortProc(HDC, int) {
  MSG msg;
  while (!g_cancelled && ::PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the application's loop
      g_cancelled = true;
      break;
    }
    if (g_printing && ::IsDialogMessage(g_printing, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
  return g_cancelled ? FALSE : TRUE;
}

UINT Clamp(UINT page, UINT low, UINT high) { return page < low ? low : (page > high ? high : page); }

void Report(const char* text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION, 0); }

// The name of the job: the document's title, else the frame's caption.
std::string JobTitle(CView* view) {
  if (CDocument* doc = view->GetDocument()) {
    const CString& title = doc->GetTitle();
    if (!title.IsEmpty()) return std::string(static_cast<const char*>(title));
  }
  CString caption;
  if (CFrameWnd* frame = view->GetParentFrame()) frame->GetWindowText(caption);
  if (caption.IsEmpty()) caption = "Untitled";
  return std::string(static_cast<const char*>(caption));
}

// Disables a window for the length of the job and enables it again.
class DisabledWhile {
 public:
  explicit DisabledWhile(HWND hwnd) : hwnd_(hwnd), was_enabled_(hwnd && ::IsWindowEnabled(hwnd)) {
    if (was_enabled_) ::EnableWindow(hwnd_, FALSE);
  }
  ~DisabledWhile() { Restore(); }
  // Enabled again now (once): before the job's own window goes, so the
  // activation returns to this window.
  void Restore() {
    if (was_enabled_ && ::IsWindow(hwnd_)) ::EnableWindow(hwnd_, TRUE);
    was_enabled_ = false;
  }
  DisabledWhile(const DisabledWhile&) = delete;
  DisabledWhile& operator=(const DisabledWhile&) = delete;

 private:
  HWND hwnd_;
  bool was_enabled_;
};

}  // namespace

HWND AfxPrintingWindow() { return g_printing; }

BOOL CView::DoPreparePrinting(CPrintInfo* info) {
  if (!info) return FALSE;
  CPrintDialog* pd = info->m_pPD;
  if (info->m_bPreview || info->m_bDirect) {
    if (AfxPrinterForJob(info)) return TRUE;
    Report("No printer is available.");
    return FALSE;
  }
  // The dialog starts on the document's pages; the person may cancel.
  pd->m_pd.nFromPage = static_cast<WORD>(Clamp(pd->m_pd.nFromPage, info->GetMinPage(), info->GetMaxPage()));
  pd->m_pd.nToPage = static_cast<WORD>(Clamp(pd->m_pd.nToPage, info->GetMinPage(), info->GetMaxPage()));
  CWnd* top = GetTopLevelParent();
  pd->m_pd.hwndOwner = top ? top->m_hWnd : m_hWnd;
  if (pd->m_pd.hDC) {
    ::DeleteDC(pd->m_pd.hDC);
    pd->m_pd.hDC = HDC{};
  }
  pd->m_pd.Flags |= PD_RETURNDC;
  pd->m_printer.reset();
  if (pd->DoModal() != IDOK) {
    if (pd->m_printer && !pd->m_pd.hDC) Report("The printer could not be opened.");
    return FALSE;
  }
  // The choice stays the application's printer, as print setup's does.
  if (CWinApp* app = AfxGetApp()) app->m_printer = pd->m_printer;
  return TRUE;
}

void CView::OnFilePrint() {
  if (g_busy) return;  // one job at a time
  CPrintInfo info;
  if (!OnPreparePrinting(&info)) return;
  // A view that did not call DoPreparePrinting prints on the application's printer.
  if (!info.m_pPD->m_pd.hDC && !AfxPrinterForJob(&info)) {
    Report("No printer is available.");
    return;
  }

  CDC dc;
  dc.Attach(info.m_pPD->m_pd.hDC);  // info keeps owning the DC
  dc.m_bPrinting = TRUE;
  const std::string title = JobTitle(this);
  CWnd* top = GetTopLevelParent();
  const HWND main = top ? top->m_hWnd : HWND{};

  g_busy = true;
  OnBeginPrinting(&dc, &info);
  DisabledWhile disabled(main);
  g_cancelled = false;
  g_printing = ShowPrintingWindow(main, title, info.m_pPD->m_printer ? info.m_pPD->m_printer->name : "");
  dc.SetAbortProc(PrintAbortProc);

  DOCINFO doc;
  doc.cbSize = static_cast<int>(sizeof doc);
  doc.lpszDocName = title.c_str();
  bool failed = false;
  if (dc.StartDoc(&doc) <= 0) {
    failed = true;
    Report("The print job could not be started.");
  } else {
    const UINT low = info.GetMinPage(), high = info.GetMaxPage();
    const UINT first = Clamp(info.GetFromPage(), low, high);
    const UINT last = Clamp(info.GetToPage(), low, high);
    const int step = last >= first ? 1 : -1;
    for (info.m_nCurPage = first;; info.m_nCurPage = static_cast<UINT>(static_cast<int>(info.m_nCurPage) + step)) {
      OnPrepareDC(&dc, &info);
      if (!info.m_bContinuePrinting) break;
      if (g_printing) {
        const std::string line = "Page " + std::to_string(info.m_nCurPage);
        ::SetDlgItemText(g_printing, kPageLineId, line.c_str());
      }
      info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
      dc.DPtoLP(&info.m_rectDraw);
      if (dc.StartPage() <= 0) {
        failed = true;
        break;
      }
      OnPrint(&dc, &info);
      const int ended = dc.EndPage();
      if (ended == SP_APPABORT || g_cancelled) {
        failed = true;  // cancelled: nothing to tell
        g_cancelled = true;
        break;
      }
      if (ended <= 0) {
        failed = true;
        break;
      }
      if (info.m_nCurPage == last) break;
    }
    if (failed) {
      dc.AbortDoc();  // SP_ERROR when the abort procedure already ended the job
      if (!g_cancelled) Report("An error occurred while printing.");
    } else if (dc.EndDoc() <= 0) {
      failed = true;
      Report("An error occurred while printing.");
    }
  }

  OnEndPrinting(&dc, &info);
  dc.SetAbortProc(nullptr);
  disabled.Restore();
  if (g_printing) ::DestroyWindow(g_printing);
  g_printing = HWND{};
  g_busy = false;
  dc.Detach();
}
