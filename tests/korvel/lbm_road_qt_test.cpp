// The load balance manager's whole run on domain 1 of the simulated network
// (fixture simnet) under the Qt host offscreen, on the manual clock with the
// simulated time following it: the recommendation pane that the run fills
// (not rows made here), at known pixels, and Print Recommendation to the PDF
// printer read back with pdftotext. The numbers are those worked out in
// lbm_road_peer_test.cpp: stations 21 and 39 move from port 3 to port 9's
// segment (hub22, backplane segment 1), with priorities 600 and 500.
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "korvel/lbmdlg.h"
#include "korvel/pss.h"
#include "korvel/trafview.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "tests/korvel/lbmpeer.h"
#include "tests/korvel/sheetqt.h"
#include "tests/platform/qt/qttest.h"

namespace {

using lbmpeer::LbmOnTheNetwork;

// The parameter dialog answered from its owner's idle turn (a Qt modal
// loop runs no test script): detection 1 minute, threshold 5 %, analysis 2.
WNDPROC g_frameProc = nullptr;
int g_answered = 0;
LRESULT AnsweringProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
    const HWND dlg{LOWORD(lParam)};
    if (::GetDlgItem(dlg, static_cast<int>(IDC_LBM_THRESHOLD))) {
      ++g_answered;
      SetDlgItemText(dlg, static_cast<int>(IDC_LBM_DETECT), "1");
      SetDlgItemText(dlg, static_cast<int>(IDC_LBM_THRESHOLD), "5.00");
      SetDlgItemText(dlg, static_cast<int>(IDC_LBM_ANALYSIS), "2");
      SendMessage(dlg, WM_COMMAND, IDOK, 0);
      return 0;
    }
  }
  return ::CallWindowProc(g_frameProc, hwnd, message, wParam, lParam);
}

class LbmRoadQt : public LbmOnTheNetwork {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
  void SetUp() override {
    LbmOnTheNetwork::SetUp();
    host_ = win::qt::CurrentQtHost();
    ASSERT_NE(host_, nullptr);
    host_->SetBoxesAnswerThemselves(true);
    ASSERT_NO_FATAL_FAILURE(NameDomainOne());
    suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") +
                          std::getenv("CORVAN_SIM_PORT") +
                          "\n[Command Line]\nMATRIXCTLON=matrixctl -n%s -t%s -s%s -I%s\n"
                          "MATRIXCTLOFF=matrixctl -n%s -t%s -s%s -I%s -S\n"
                          "[Registration]\nCompany Name=Corvan Networks\n");
  }
  void TearDown() override {
    host_->SetPdfOutput("");
    LbmOnTheNetwork::TearDown();
    qttest::Settle();
  }
  // Domain 1 from "Load Balance Manager" to the end of the run.
  void Run() {
    app_->m_lpCmdLine = "-n127.0.0.11 -dengineering";
    ASSERT_TRUE(app_->InitInstance());
    ::MoveWindow(Frame()->GetSafeHwnd(), 0, 0, 1200, 700, TRUE);
    ASSERT_NO_FATAL_FAILURE(RunToPopups(1));
    korvel::ForgetPopupDescs();
    g_answered = 0;
    g_frameProc = win::SetWindowProc(Frame()->GetSafeHwnd(), AnsweringProc);
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_LBM);
    win::SetWindowProc(Frame()->GetSafeHwnd(), g_frameProc);
    ASSERT_EQ(g_answered, 1) << "the parameter dialog";
    CLbmFrame* lbm = Lbm();
    ASSERT_NE(lbm, nullptr);
    for (int i = 0; i < 400 && Frame() && !lbm->bStopped(); ++i) Seconds(1);
    ASSERT_TRUE(lbm->bStopped());
    ASSERT_EQ(lbm->Analysis()->RecommendCount(), 2);
    view_ = dynamic_cast<CRecommendView*>(Frame()->GetPaneView(1, IDP_RECOMMEND));
    ASSERT_NE(view_, nullptr);
    ASSERT_TRUE(::IsWindowVisible(view_->GetSafeHwnd())) << "phase 6 showed the recommendation";
    qttest::Settle();
  }
  QImage Image() {
    ::InvalidateRect(Frame()->GetSafeHwnd(), nullptr, TRUE);
    ::RedrawWindow(view_->GetSafeHwnd(), nullptr, HRGN{}, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    qttest::Settle();
    return host_->WindowOf(Frame()->GetSafeHwnd())->image();
  }
  QPoint At(HWND hwnd, POINT p, bool window = false) {
    return sheetqt::PointIn(host_, Frame()->GetSafeHwnd(), hwnd, p, window);
  }
  QRect CellRect(LONG row, LONG col) { return sheetqt::CellRect(host_, Frame()->GetSafeHwnd(), view_, row, col); }

  win::qt::QtHost* host_ = nullptr;
  CRecommendView* view_ = nullptr;
};

TEST_F(LbmRoadQt, TheRunsRecommendationAtKnownPixelsAndInPrint) {
  ASSERT_NO_FATAL_FAILURE(Run());
  const QImage image = Image();
  ASSERT_FALSE(image.isNull());
  sheetqt::ExpectCaptionBar(host_, Frame()->GetSafeHwnd(), view_->GetSafeHwnd(), image, 60);
  // The header and the run's two rows in every column, nothing in a third.
  for (LONG col = 1; col <= 7; ++col)
    for (LONG row = 1; row <= 3; ++row)
      EXPECT_GT(qttest::DarkPixels(image, CellRect(row, col)), 5) << "row " << row << ", column " << col;
  for (LONG col = 1; col <= 7; ++col) EXPECT_EQ(qttest::DarkPixels(image, CellRect(4, col)), 0) << "no row 4, column " << col;
  // The two rows side by side: other stations, the same hubs.
  EXPECT_NE(image.copy(CellRect(2, 2)), image.copy(CellRect(3, 2))) << "two stations";
  EXPECT_EQ(image.copy(CellRect(2, 3)), image.copy(CellRect(3, 3))) << "both from hub21's slot 2 port 3";
  EXPECT_EQ(image.copy(CellRect(2, 5)), image.copy(CellRect(3, 5))) << "both to hub22's backplane segment 1";
  ASSERT_TRUE(host_->Grab(Frame()->GetSafeHwnd()).save("korvel_lbm_road.png"));

  const std::string file = "korvel_lbm_road.pdf";
  std::remove(file.c_str());
  host_->SetPdfOutput(file);
  Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINTRECOMMEND);
  qttest::Settle();
  host_->SetPdfOutput("");
  const std::string text = qttest::PdfText(file);
  for (const char* s : {"Corvan Networks", "Date:", "Time:", "Recommendation", "Priority", "Move Device", "From Hub",
                        "To Hub", "# Stations", "design-ws21", "design-ws39", "q7-hub21, U00:S02 P03",
                        "q4-hub22, Bkpl 1", "sw24-lab, S01 P03", "sw24-lab, S01 P09", "600", "500"})
    EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
  EXPECT_EQ(text.find("0a1b2c"), std::string::npos) << "not the maker's device";
  EXPECT_EQ(text.find("0A:1B:2C"), std::string::npos) << "not the maker's device";
  EXPECT_LT(text.find("design-ws21"), text.find("design-ws39")) << "the larger priority first";
  EXPECT_LT(text.find("600"), text.find("500"));
}

}  // namespace
