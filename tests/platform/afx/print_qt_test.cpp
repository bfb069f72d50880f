// Printing under the Qt host offscreen: a view printed through the frame's
// ID_FILE_PRINT to the PDF printer reads back with pdftotext, and the print
// preview shows the view's page, checked at a known pixel of the frame's
// image (saved as a PNG next to the test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/afx/afxres.h"
#include "platform/afx/app.h"
#include "platform/afx/create.h"
#include "platform/afx/dc.h"
#include "platform/afx/doc.h"
#include "platform/afx/frame.h"
#include "platform/afx/preview.h"
#include "platform/afx/printinfo.h"
#include "platform/afx/view.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tests/platform/qt/qttest.h"

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
// The middle is x (300 + 1500) / 2 = 900 and y (600 + 1500) / 2 = 1050. The preview test repeats
// these numbers, so moving the box means changing them there too.
constexpr RECT kBlueBox{300, 600, 1500, 1500};  // printer pixels (300 dpi)

class CTableDoc : public CDocument {};

class CTableView : public CView {
  // The frame makes the view from its runtime class, so this must stay paired with
  // IMPLEMENT_DYNCREATE below.
  DECLARE_DYNCREATE(CTableView)

 public:
  // Sets no last page, and the print test counts on a single page coming out. The flag goes in
  // before DoPreparePrinting runs, as a dialog would wait for a user no test has.
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    info->m_bDirect = TRUE;  // the application's printer, no dialog
    return DoPreparePrinting(info);
  }
  void OnDraw(CDC* dc) override {
    CFont font;
    // A negative height asks for the character height: 50 pixels at 300 dpi is 1/6 inch, or 12
    // points.
    font.CreateFont(-50, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    CFont* old = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(300, 300, CString("Switch Port Statistics"));
    // The font must be out of the DC before its destructor deletes it at the end of this function.
    dc->SelectObject(old);
    CBrush blue(kBlue);
    dc->FillRect(&kBlueBox, &blue);
  }

  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CTableView, CView)

BEGIN_MESSAGE_MAP(CTableView, CView)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

class PrintQtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(qttest::InstallOffscreenHost());
  }
  void SetUp() override {
    host_ = win::qt::CurrentQtHost();
    ASSERT_NE(host_, nullptr);
    // Direct printing takes the application's printer, so the PDF one is picked by name; the
    // assert below catches a host that doesn't list it.
    for (const win::PrinterInfo& p : host_->Printers())
      if (p.name == win::qt::kPdfPrinterName) app_.m_printer = p;
    ASSERT_TRUE(app_.m_printer);
    doc_ = new CTableDoc;  // deletes itself with its last view
    doc_->SetTitle("Port Table");
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CTableView);
    context.m_pCurrentDoc = doc_;
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Print", WS_OVERLAPPEDWINDOW, CRect(20, 20, 720, 620), nullptr, nullptr, 0,
                               &context));
    // Creating the frame with the context also made the view, as the child with this id.
    view_ = dynamic_cast<CTableView*>(CWnd::FromHandlePermanent(::GetDlgItem(frame_->m_hWnd, AFX_IDW_PANE_FIRST)));
    ASSERT_NE(view_, nullptr);
    // The tests send their commands to the frame, which passes them on to its active view.
    frame_->SetActiveView(view_);
    app_.m_pMainWnd = frame_;
    frame_->ShowWindow(SW_SHOW);
    qttest::Settle();
  }
  // Runs even when SetUp stopped early, hence the checks for a missing frame or window.
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    app_.m_pMainWnd = nullptr;
    qttest::Settle();
  }

  win::qt::QtHost* host_ = nullptr;
  CWinApp app_{"PrintQtTest"};
  CTableDoc* doc_ = nullptr;
  CFrameWnd* frame_ = nullptr;
  CTableView* view_ = nullptr;
};

TEST_F(PrintQtTest, ThePrintCommandWritesTheViewToAPdf) {
  const std::string file = "afx_print.pdf";
  // A file left by an earlier run could otherwise satisfy the checks.
  std::remove(file.c_str());
  host_->SetPdfOutput(file);
  frame_->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
  qttest::Settle();
  host_->SetPdfOutput("");

  const std::string text = qttest::PdfText(file);
  ASSERT_FALSE(::testing::Test::HasFailure());
  EXPECT_NE(text.find("Switch Port Statistics"), std::string::npos) << text;
  // pdftotext ends each page with a form feed, so their count is the page count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1) << "one page";
  EXPECT_FALSE(AfxPrintingWindow());
}

TEST_F(PrintQtTest, ThePreviewShowsThePageOverTheFrame) {
  frame_->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
  CPreviewView* preview = CPreviewView::FromFrame(frame_);
  ASSERT_NE(preview, nullptr);
  ::InvalidateRect(preview->m_hWnd, nullptr, TRUE);
  qttest::Settle();

  win::qt::TopWindow* top = host_->WindowOf(frame_->m_hWnd);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(host_->Grab(frame_->m_hWnd).save("afx_preview.png"));
  const QImage& image = top->image();
  // Maps a preview client point to a pixel of the frame's image by way of screen coordinates. The
  // point is taken by value because ClientToScreen overwrites it.
  auto canvas = [&](POINT client) {
    ::ClientToScreen(preview->m_hWnd, &client);
    return QPoint(client.x, client.y) - top->CanvasScreenOrigin();
  };
  // The blue box's middle on the page shown, and the page's paper beside it.
  const CRect page = preview->PageRect(0);
  const win::PrinterInfo& pdf = *app_.m_printer;
  // Preview pixels per printer pixel: a page 510 wide on screen for 2550 on the printer gives 0.2.
  const double scale = page.Width() / static_cast<double>(pdf.page_width);
  // The view draws from the printable area's corner but PageRect covers the whole sheet, so the
  // offset is added before scaling. With an offset of 75 and a scale of 0.2, x is page.left + 975
  // * 0.2 = page.left + 195.
  const POINT box_middle{page.left + static_cast<int>((900 + pdf.offset_x) * scale),
                         page.top + static_cast<int>((1050 + pdf.offset_y) * scale)};
  EXPECT_EQ(image.pixel(canvas(box_middle)), qttest::Rgb(kBlue));
  // 300 printer pixels right of the box's edge at 1500, at the same height.
  const POINT paper{page.left + static_cast<int>((1800 + pdf.offset_x) * scale), box_middle.y};
  EXPECT_EQ(image.pixel(canvas(paper)), qttest::Rgb(RGB(255, 255, 255)));
  const POINT outside{page.left - 4, page.top + 20};
  EXPECT_EQ(image.pixel(canvas(outside)), qttest::Rgb(RGB(128, 128, 128)));
  // The title's text is drawn: dark pixels along its line.
  const QPoint text_at = canvas(POINT{page.left + static_cast<int>((300 + pdf.offset_x) * scale),
                                      page.top + static_cast<int>((300 + pdf.offset_y) * scale)});
  // At least 3 pixels high, since a small scale would leave almost nothing to search: 50 * 0.04 is
  // 2.
  const QSize text_box(static_cast<int>(page.Width() / 3), std::max(3, static_cast<int>(50 * scale)));
  EXPECT_GT(qttest::DarkPixels(image, QRect(text_at, text_box)), 10);

  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
  qttest::Settle();
  // Asks the frame again, because closing destroys the preview's window and the old pointer can't
  // be relied on.
  EXPECT_EQ(CPreviewView::FromFrame(frame_), nullptr);
}

}  // namespace
