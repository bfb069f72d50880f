// The recommendation sheet of the domain view under the Qt host offscreen,
// in the real main frame showing traffic over recommendation: the pane at
// known pixels (its grey caption bar with the title in white, the text of a
// row's cells, a cell a second rendering cleared), and Print
// Recommendation to the PDF printer read back with pdftotext.
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "korvel/pss.h"
#include "korvel/trafview.h"
#include "korvel/viewdoc.h"
#include "platform/afx/splitter.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "tests/korvel/korveltest.h"
#include "tests/korvel/sheetqt.h"
#include "tests/korvel/traftest.h"
#include "tests/platform/qt/qttest.h"

namespace {

using namespace traftest;

using qttest::PdfText;

// The domain document and the topology engine are put in place by hand, so no collection runs. The
// tests feed rows through Render and then look at the frame's image or the printed PDF.
class TrafViewQt : public korveltest::KorvelFixture {
 protected:
  // Runs once before the first test of the suite, so the host is there when SetUp asks for it.
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
  void SetUp() override {
    KorvelFixture::SetUp();
    suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" + std::to_string(silent_.port()) + "\n"
                          "[Registration]\nCompany Name=Corvan Networks\n");
    AddDevice("127.0.0.11", "sw24-lab", "public", "private");
    AddDevice("127.0.0.21", "hub-east", "public", "private");
    win::UseManualClock(1000);
    host_ = win::qt::CurrentQtHost();
    ASSERT_NE(host_, nullptr);
    app_->EnableVBX();
    frame_ = MakeFrame();
    ASSERT_NE(frame_, nullptr);
    frame_->ShowWindow(SW_SHOWNORMAL);
    // Room for all seven columns.
    ::MoveWindow(frame_->GetSafeHwnd(), 0, 0, 1200, 700, TRUE);
    ASSERT_EQ(frame_->ShowView(1), 1);
    auto* doc = new CVlanViewDoc("engineering", &app_->m_addr);
    korvel::Docs().domain = doc;
    doc_ = doc;
    auto* engine = new CVlanTopoEng;
    GiveRows(*engine, 4);
    frame_->m_pTopoEng = engine;
    view_ = dynamic_cast<CRecommendView*>(frame_->GetPaneView(1, IDP_RECOMMEND));
    ASSERT_NE(view_, nullptr);
    frame_->ShowDomainPanes(IDP_RECOMMEND);
    qttest::Settle();
  }
  void TearDown() override {
    // The frame is destroyed while the application and the base fixture still stand; the checks
    // cover a SetUp that stopped early.
    if (frame_ && ::IsWindow(frame_->GetSafeHwnd())) frame_->DestroyWindow();
    qttest::Settle();
    app_->m_pMainWnd = nullptr;
    KorvelFixture::TearDown();
  }
  // Fills and renders the sheet from test rows. The row block is freed between the two steps, so
  // rendering has to manage without it. A failed assertion leaves this helper but not the calling
  // test.
  void Render(const std::vector<Move>& moves) {
    const HGLOBAL rows = MoveRows(moves);
    ASSERT_EQ(view_->FillRecommend(static_cast<WORD>(moves.size()), rows), 1);
    vFreeBlock(rows);
    ASSERT_EQ(view_->RenderRecommend(), 1);
    doc_->m_wRecommendFilled = 1;
  }
  // Marks the frame and the view for repainting, the view with RDW_FRAME so that its caption bar
  // is redrawn too, and settles before taking the image.
  QImage Image() {
    ::InvalidateRect(frame_->GetSafeHwnd(), nullptr, TRUE);
    ::RedrawWindow(view_->GetSafeHwnd(), nullptr, HRGN{}, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    qttest::Settle();
    return host_->WindowOf(frame_->GetSafeHwnd())->image();
  }
  QPoint At(HWND hwnd, POINT p, bool window = false) {
    return sheetqt::PointIn(host_, frame_->GetSafeHwnd(), hwnd, p, window);
  }
  // Row 1 is the header and row 2 the first recommendation; the row comes before the column here.
  QRect CellRect(LONG row, LONG col) { return sheetqt::CellRect(host_, frame_->GetSafeHwnd(), view_, row, col); }

  win::qt::QtHost* host_ = nullptr;
  CMainFrame* frame_ = nullptr;
  CVlanViewDoc* doc_ = nullptr;
  CRecommendView* view_ = nullptr;
};

TEST_F(TrafViewQt, TheRecommendationPaneAtKnownPixels) {
  ASSERT_EQ(frame_->m_views[1].splitter->GetPane(1, 0), view_) << "the lower pane";
  {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    // The address ends in 01, matching the first Move's macLast of 1, so Move Device has a name to
    // show. The block ends the Db object before rendering.
    ASSERT_EQ(db.SetNode({plenor::Mac{0x02, 0x32, 0x47, 0x00, 0x00, 0x01}, "printer-1"}), PL_OK);
  }
  Render({{1, "127.0.0.21", 35, 5, 16, 4, 0, 1, "127.0.0.21", 3, 400}});
  QImage image = Image();
  ASSERT_FALSE(image.isNull());
  sheetqt::ExpectCaptionBar(host_, frame_->GetSafeHwnd(), view_->GetSafeHwnd(), image, 60);
  // More than 5 dark pixels count as text, whatever the font draws exactly.
  for (LONG col = 1; col <= 7; ++col) {
    EXPECT_GT(qttest::DarkPixels(image, CellRect(1, col)), 5) << "header " << col;
    EXPECT_GT(qttest::DarkPixels(image, CellRect(2, col)), 5) << "row 2, column " << col;
  }
  EXPECT_EQ(qttest::DarkPixels(image, CellRect(3, 2)), 0) << "no row 3";
  ASSERT_TRUE(host_->Grab(frame_->GetSafeHwnd()).save("korvel_recommend.png"));

  // A station without a name in the second run: its cell is cleared.
  Render({{9, "127.0.0.21", 35, 5, 16, 4, 0, 1, "127.0.0.21", 3, 300}});
  image = Image();
  // The station ending in 09 has no stored name. The cell held "printer-1" before, so no dark
  // pixels means the old text was removed.
  EXPECT_EQ(qttest::DarkPixels(image, CellRect(2, 2)), 0) << "Move Device cleared";
  EXPECT_GT(qttest::DarkPixels(image, CellRect(2, 1)), 5) << "the new priority";
}

TEST_F(TrafViewQt, PrintRecommendationToPdfReadsBackWithPdftotext) {
  Render({{1, "127.0.0.21", 35, 5, 16, 4, 0, 1, "127.0.0.21", 3, 400},
          {2, "", 0, 0, 0, 0, 3, 0, "127.0.0.22", -2, 2000}});
  const std::string file = "korvel_recommend.pdf";
  // Removes a PDF left by an earlier run, which could otherwise satisfy the checks.
  std::remove(file.c_str());
  host_->SetPdfOutput(file);
  frame_->SendMessage(WM_COMMAND, ID_FILE_PRINTRECOMMEND);
  qttest::Settle();
  host_->SetPdfOutput("");
  const std::string text = PdfText(file);
  for (const char* s : {"Corvan Networks", "Date:", "Time:", "Recommendation", "Priority", "Move Device", "From Hub",
                        "To Hub", "# Stations", "hub-east, U02:S03 P05", "hub-east, Bkpl 3", "sw24-lab, S01 P01",
                        "sw24-lab, S01 P02", "127.0.0.14, S02 P07", "127.0.0.22, Local 2", "(Unknown)", "400", "2000"})
    EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
  EXPECT_EQ(text.find("Device:"), std::string::npos) << "no device line";
  // The 400 row was passed in first, so this order has to come from sorting by priority.
  EXPECT_LT(text.find("2000"), text.find("400")) << "the larger priority first";
}

}  // namespace
