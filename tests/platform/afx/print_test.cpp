// Printing under the null host: the order of the view's printing steps and
// the pages a job prints (a table: the document's page count known or not,
// OnPrepareDC ending the job, a page range from the dialog, a cancelled
// dialog), a job the host cannot start, Cancel in the printing window, the
// application's printer through print setup and direct printing, and the
// preview window: pages drawn scaled, next / previous page, close.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/afx/afxres.h"
#include "platform/afx/app.h"
#include "platform/afx/create.h"
#include "platform/afx/dc.h"
#include "platform/afx/doc.h"
#include "platform/afx/frame.h"
#include "platform/afx/preview.h"
#include "platform/afx/printinfo.h"
#include "platform/afx/view.h"
#include "platform/win/gdi.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/nullhost.h"
#include "platform/win/paint.h"
#include "platform/win/scrollbar.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"

namespace {

// What the view is told to do, and what it saw.
struct Script {
  UINT max_page = 0;      // 0: leave the document's page count unknown
  UINT stop_before = 0;   // OnPrepareDC ends the job before this page
  UINT from = 0, to = 0;  // the dialog's page range (0: all pages)
  bool direct = false;    // print without the dialog
  bool cancel_on_page_1 = false;  // press Cancel in the printing window while page 1 prints
  bool skip_prepare = false;      // OnPreparePrinting does not call DoPreparePrinting
};

struct Seen {
  std::string log;  // the steps, blank-separated
  bool printing_dc = true;
  bool preview = false;
  CRect rect_draw;
  HWND printing_window{};
  BOOL main_enabled = TRUE;
};

Script g_script;
Seen g_seen;

void Log(const std::string& step) {
  if (!g_seen.log.empty()) g_seen.log += ' ';
  g_seen.log += step;
}

class CLogDoc : public CDocument {};

class CLogView : public CView {
  DECLARE_DYNCREATE(CLogView)

 public:
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    Log("prepare");
    if (g_script.max_page) info->SetMaxPage(g_script.max_page);
    if (g_script.from) {
      info->m_pPD->m_pd.Flags |= PD_PAGENUMS;
      info->m_pPD->m_pd.nFromPage = static_cast<WORD>(g_script.from);
      info->m_pPD->m_pd.nToPage = static_cast<WORD>(g_script.to);
    }
    info->m_bDirect = g_script.direct;
    return g_script.skip_prepare ? TRUE : DoPreparePrinting(info);
  }
  void OnBeginPrinting(CDC*, CPrintInfo* info) override {
    g_seen.preview = info->m_bPreview != FALSE;
    Log("begin");
  }
  void OnPrepareDC(CDC* dc, CPrintInfo* info) override {
    CView::OnPrepareDC(dc, info);
    if (!info) return;
    if (g_script.stop_before && info->m_nCurPage >= g_script.stop_before) info->m_bContinuePrinting = FALSE;
    if (!info->m_bPreview) Log("dc" + std::to_string(info->m_nCurPage));
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    g_seen.printing_dc = g_seen.printing_dc && dc->IsPrinting();
    g_seen.rect_draw = info->m_rectDraw;
    g_seen.printing_window = AfxPrintingWindow();
    if (CWnd* top = GetTopLevelParent()) g_seen.main_enabled = ::IsWindowEnabled(top->m_hWnd);
    if (!info->m_bPreview) Log("print" + std::to_string(info->m_nCurPage));
    if (g_script.cancel_on_page_1 && info->m_nCurPage == 1)
      ::PostMessage(AfxPrintingWindow(), WM_COMMAND, IDCANCEL, 0);
    CView::OnPrint(dc, info);
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { Log("end"); }
  void OnDraw(CDC* dc) override {
    // One inch in from the printable corner, 1/6 inch high text.
    CFont font;
    font.CreateFont(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    CFont* old = dc->SelectObject(&font);
    dc->TextOut(300, 300, CString("Port table"));
    dc->SelectObject(old);
    CBrush blue(RGB(0, 0, 255));
    dc->FillRect(CRect(300, 600, 900, 900), &blue);
  }

  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CLogView, CView)

BEGIN_MESSAGE_MAP(CLogView, CView)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

// A host whose printers never start a job.
class RefusingHost final : public win::Host {
 public:
  int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override {
    return win::TheNullHost().MessageBox(owner, text, caption, type);
  }
  void MessageBeep(UINT type) override { win::TheNullHost().MessageBeep(type); }
  void OutputDebugString(std::string_view text) override { win::TheNullHost().OutputDebugString(text); }
  std::unique_ptr<win::Surface> StartPrintJob(const win::PrinterInfo&, const win::PrintJobInfo&) override {
    return nullptr;
  }
};

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::TheNullHost().Reset();
    win::ForgetPrintedDocuments();
    g_script = {};
    g_seen = {};
    doc_ = new CLogDoc;  // deletes itself with its last view
    doc_->SetTitle("Switch 10.1.1.7");
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CLogView);
    context.m_pCurrentDoc = doc_;
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Print test", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480), nullptr, nullptr,
                               0, &context));
    view_ = dynamic_cast<CLogView*>(CWnd::FromHandlePermanent(::GetDlgItem(frame_->m_hWnd, AFX_IDW_PANE_FIRST)));
    ASSERT_NE(view_, nullptr);
    app_.m_pMainWnd = frame_;
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    app_.m_pMainWnd = nullptr;
    win::SetHost(nullptr);
    win::ForgetPrintedDocuments();
  }
  // The number of pages of the one document printed, -1 when none was.
  static int PagesPrinted() {
    const auto& docs = win::PrintedDocuments();
    if (docs.size() != 1) return -1;
    return static_cast<int>(docs[0].recording->Pages().size());
  }

  CWinApp app_{"PrintTest"};
  CLogDoc* doc_ = nullptr;
  CFrameWnd* frame_ = nullptr;
  CLogView* view_ = nullptr;
};

TEST_F(PrintTest, PageLoopOrderAndPages) {
  struct Case {
    const char* name;
    Script script;
    bool cancel_dialog;
    const char* log;
    int pages;  // -1: no document at all
  };
  const Case cases[] = {
      {"three pages", {3}, false, "prepare begin dc1 print1 dc2 print2 dc3 print3 end", 3},
      {"page count unknown: one page", {}, false, "prepare begin dc1 print1 dc2 end", 1},
      {"OnPrepareDC ends the job", {5, 3}, false, "prepare begin dc1 print1 dc2 print2 dc3 end", 2},
      {"range from the dialog", {5, 0, 2, 3}, false, "prepare begin dc2 print2 dc3 print3 end", 2},
      {"range past the last page", {5, 0, 4, 9}, false, "prepare begin dc4 print4 dc5 print5 end", 2},
      {"cancelled dialog prints nothing", {3}, true, "prepare", -1},
      {"no DoPreparePrinting: no dialog (its cancel is not asked), the default printer", {2, 0, 0, 0, false, false, true}, true,
       "prepare begin dc1 print1 dc2 print2 end", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::ForgetPrintedDocuments();
    g_seen = {};
    g_script = c.script;
    if (c.cancel_dialog) win::TheNullHost().QueuePrintCancel();
    view_->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    EXPECT_EQ(g_seen.log, c.log);
    EXPECT_EQ(PagesPrinted(), c.pages);
    if (c.pages > 0) {
      const win::PrintedDocument& d = win::PrintedDocuments()[0];
      EXPECT_EQ(d.job.document, "Switch 10.1.1.7");
      EXPECT_TRUE(d.Ended());
      EXPECT_FALSE(d.Aborted());
      EXPECT_TRUE(g_seen.printing_dc);
      EXPECT_FALSE(g_seen.preview);
      EXPECT_EQ(g_seen.rect_draw, CRect(0, 0, 2400, 3150));  // the printable area, 300 dpi
      EXPECT_TRUE(g_seen.printing_window) << "the printing window is up while pages print";
      EXPECT_FALSE(g_seen.main_enabled) << "the main window is disabled while the job runs";
    }
    EXPECT_FALSE(AfxPrintingWindow());
    EXPECT_TRUE(::IsWindowEnabled(frame_->m_hWnd));
    EXPECT_TRUE(win::TheNullHost().Boxes().empty());
  }
  EXPECT_EQ(win::DcCount(), 0u) << "the printer DCs are deleted";
}

TEST_F(PrintTest, AJobThatCannotStartIsReportedAndStillEnds) {
  RefusingHost refusing;
  win::SetHost(&refusing);
  g_script.max_page = 2;
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
  win::SetHost(nullptr);
  EXPECT_EQ(g_seen.log, "prepare begin end");
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_EQ(win::TheNullHost().Boxes()[0].text, "The print job could not be started.");
  EXPECT_TRUE(win::PrintedDocuments().empty());
  EXPECT_FALSE(AfxPrintingWindow());
  EXPECT_TRUE(::IsWindowEnabled(frame_->m_hWnd));
}

TEST_F(PrintTest, CancelInThePrintingWindowAbortsAfterThePage) {
  g_script.max_page = 4;
  g_script.cancel_on_page_1 = true;
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
  EXPECT_EQ(g_seen.log, "prepare begin dc1 print1 end");
  ASSERT_EQ(win::PrintedDocuments().size(), 1u);
  EXPECT_TRUE(win::PrintedDocuments()[0].Aborted());
  EXPECT_TRUE(win::TheNullHost().Boxes().empty()) << "a cancel is not an error";
  EXPECT_FALSE(AfxPrintingWindow());
}

TEST_F(PrintTest, PrintSetupChoosesTheApplicationsPrinter) {
  win::TheNullHost().QueuePrintCancel();
  app_.OnFilePrintSetup();
  EXPECT_FALSE(app_.m_printer) << "a cancelled setup keeps no choice";
  win::PrinterInfo defaults;
  ASSERT_TRUE(app_.GetPrinterDeviceDefaults(&defaults));
  EXPECT_EQ(defaults.name, "Null Printer (Letter)");

  app_.OnFilePrintSetup();
  ASSERT_TRUE(app_.m_printer);
  EXPECT_EQ(app_.m_printer->name, "Null Printer (Letter)");

  // Printing without the dialog uses the application's choice.
  app_.m_printer = win::CurrentHost().Printers()[1];
  g_script = {1, 0, 0, 0, true};
  view_->OnFilePrint();
  ASSERT_EQ(PagesPrinted(), 1);
  EXPECT_EQ(win::PrintedDocuments()[0].printer.name, "Null Printer (A4)");
  ASSERT_TRUE(app_.GetPrinterDeviceDefaults(&defaults));
  EXPECT_EQ(defaults.name, "Null Printer (A4)");
}

TEST_F(PrintTest, PreviewDrawsScaledPagesAndCloses) {
  g_script.max_page = 2;
  frame_->ShowWindow(SW_SHOW);
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
  CPreviewView* preview = CPreviewView::FromFrame(frame_);
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(g_seen.preview);
  EXPECT_EQ(g_seen.log, "prepare begin");
  EXPECT_TRUE(win::PrintedDocuments().empty()) << "the preview prints nothing";
  RECT frame_client{}, preview_rect{};
  ::GetClientRect(frame_->m_hWnd, &frame_client);
  ::GetClientRect(preview->m_hWnd, &preview_rect);
  EXPECT_EQ(CRect(preview_rect).Width(), CRect(frame_client).Width());

  // The page: the text where the printer would put it, at the page's scale.
  win::WindowRecording(preview->m_hWnd).Clear();
  ::InvalidateRect(preview->m_hWnd, nullptr, TRUE);
  ::UpdateWindow(preview->m_hWnd);
  const CRect page = preview->PageRect(0);
  ASSERT_FALSE(page.IsRectEmpty());
  EXPECT_NEAR(page.Width() * 3300.0 / page.Height(), 2550.0, 30.0) << "the Letter page's shape";
  const win::Call* text = nullptr;
  const win::Call* fill = nullptr;
  for (const win::Call& c : win::WindowRecording(preview->m_hWnd).calls) {
    if (c.kind == win::CallKind::kText && c.text == "Port table") text = &c;
    if (c.kind == win::CallKind::kFillRect && c.color == RGB(0, 0, 255)) fill = &c;
  }
  ASSERT_NE(text, nullptr);
  ASSERT_NE(fill, nullptr);
  const double scale = page.Width() / 2550.0;
  EXPECT_NEAR(text->font_size, 50 * scale, 1.5);
  // The printable area starts a quarter inch (75 pixels) into the page.
  EXPECT_NEAR(fill->rect.left, page.left + (300 + 75) * scale, 1.5);
  EXPECT_NEAR(fill->rect.bottom, page.top + (900 + 75) * scale, 1.5);

  // Pages: the document has two.
  HWND next = ::GetDlgItem(preview->m_hWnd, AFX_ID_PREVIEW_NEXT);
  HWND prev = ::GetDlgItem(preview->m_hWnd, AFX_ID_PREVIEW_PREV);
  EXPECT_TRUE(::IsWindowEnabled(next));
  EXPECT_FALSE(::IsWindowEnabled(prev));
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT, 0);
  EXPECT_EQ(preview->GetCurrentPage(), 2u);
  EXPECT_FALSE(::IsWindowEnabled(next));
  EXPECT_TRUE(::IsWindowEnabled(prev));
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT, 0);
  EXPECT_EQ(preview->GetCurrentPage(), 2u) << "no page 3";
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PREV, 0);
  EXPECT_EQ(preview->GetCurrentPage(), 1u);

  // Two pages side by side: the second one is the document's last.
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE, 0);
  EXPECT_EQ(preview->GetNumPages(), 2u);
  EXPECT_GT(preview->PageRect(1).left, preview->PageRect(0).right);
  EXPECT_FALSE(::IsWindowEnabled(next));
  win::WindowRecording(preview->m_hWnd).Clear();
  ::InvalidateRect(preview->m_hWnd, nullptr, TRUE);
  ::UpdateWindow(preview->m_hWnd);
  EXPECT_EQ(win::WindowRecording(preview->m_hWnd).OfKind(win::CallKind::kText).size(), 2u) << "each page's text";
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE, 0);
  EXPECT_EQ(preview->GetNumPages(), 1u);

  // Zoomed in the page is bigger than the window and scrolls.
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMIN, 0);
  EXPECT_EQ(preview->GetZoom(), 1);
  EXPECT_EQ(preview->PageRect(0).Width(), page.Width() * 2);
  const int top = preview->PageRect(0).top;
  preview->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_LT(preview->PageRect(0).top, top);

  // Close: the job ends and the view is back.
  const HWND preview_hwnd = preview->m_hWnd;
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
  EXPECT_FALSE(::IsWindow(preview_hwnd));
  EXPECT_EQ(CPreviewView::FromFrame(frame_), nullptr);
  EXPECT_EQ(g_seen.log, "prepare begin end");
  EXPECT_EQ(::GetFocus(), view_->m_hWnd);
  EXPECT_TRUE(win::PrintedDocuments().empty());
}

TEST_F(PrintTest, PrintFromThePreviewPrintsTheDocument) {
  g_script.max_page = 1;
  view_->OnFilePrintPreview();
  CPreviewView* preview = CPreviewView::FromFrame(frame_);
  ASSERT_NE(preview, nullptr);
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PRINT, 0);
  EXPECT_EQ(CPreviewView::FromFrame(frame_), nullptr);
  EXPECT_EQ(g_seen.log, "prepare begin end prepare begin dc1 print1 end");
  EXPECT_EQ(PagesPrinted(), 1);
}

}  // namespace

namespace {

// The view under an open preview may be replaced (a frame command destroys
// it): the preview then draws and pages without it, and closing it calls
// nothing on the view that is gone.
TEST_F(PrintTest, APreviewOutlivingItsViewNeverCallsTheViewAgain) {
  g_script.max_page = 2;
  frame_->ShowWindow(SW_SHOW);
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
  CPreviewView* preview = CPreviewView::FromFrame(frame_);
  ASSERT_NE(preview, nullptr);
  const HWND preview_hwnd = preview->m_hWnd;
  view_->DestroyWindow();  // the view (and its document) delete themselves
  view_ = nullptr;
  ::InvalidateRect(preview_hwnd, nullptr, TRUE);
  ::UpdateWindow(preview_hwnd);
  ::SendMessage(preview_hwnd, WM_COMMAND, AFX_ID_PREVIEW_NEXT, 0);
  ::SendMessage(preview_hwnd, WM_COMMAND, AFX_ID_PREVIEW_ZOOMIN, 0);
  ::SendMessage(preview_hwnd, WM_COMMAND, AFX_ID_PREVIEW_PRINT, 0);
  EXPECT_FALSE(::IsWindow(preview_hwnd));
  EXPECT_EQ(g_seen.log, "prepare begin") << "no step reached the view that is gone";
  EXPECT_TRUE(win::PrintedDocuments().empty());
}

}  // namespace

namespace {

// The main window is enabled again before the printing window goes, so the
// activation comes back to it rather than to some other window (or none).
TEST_F(PrintTest, AfterTheJobTheMainWindowIsActiveAgain) {
  frame_->ShowWindow(SW_SHOW);
  ::SetActiveWindow(frame_->m_hWnd);
  ASSERT_EQ(::GetActiveWindow(), frame_->m_hWnd);
  g_script.max_page = 1;
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
  ASSERT_EQ(PagesPrinted(), 1);
  EXPECT_TRUE(::IsWindowEnabled(frame_->m_hWnd));
  EXPECT_EQ(::GetActiveWindow(), frame_->m_hWnd);
}

}  // namespace
