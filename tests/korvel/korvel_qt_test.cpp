// korvel's main frame under the Qt host offscreen, its configuration job
// scripted to run on: the window written as a PNG (the screenshot mode's
// writer) and read back at known pixels: each tool-bar button shows its
// own image (the check mark's green on Validate, red on Delete From Graph,
// the lamp's yellow on Recommendation; none on a separator), the status
// bar's pane 2 carries the document's status text and pane 1 holds no
// text, and the busy indicator only while the document is busy.
#include <QImage>
#include <gtest/gtest.h>

#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/qt/qtwindow.h"
#include "korvel/viewdoc.h"
#include "tests/korvel/korveltest.h"
#include "tests/platform/qt/qttest.h"

namespace {

using korveltest::KorvelFixture;

class KorvelQt : public KorvelFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
};

int PixelsOf(const QImage& image, const QRect& r, QRgb color) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++n;
  return n;
}

TEST_F(KorvelQt, ScreenshotShowsTheToolBarImagesAndTheStatusPanes) {
  win::UseManualClock(1000);
  korvel::SetCfgJobOps({[](BYTE, BYTE, WORD, HGLOBAL) { return 3; },
                        [](int, BYTE* state) {
                          *state = 2;
                          return HGLOBAL{};
                        },
                        [](int) {}});
  bTextToAddr(&app_->m_addr, "127.0.0.11");
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  frame->ShowWindow(SW_SHOWNORMAL);
  frame->RecalcLayout();
  qttest::Settle();
  win::qt::QtHost* host = win::qt::CurrentQtHost();
  win::qt::TopWindow* top = host->WindowOf(frame->GetSafeHwnd());
  ASSERT_NE(top, nullptr);
  const std::string file = suite_.dir() + "/korvel.png";
  ASSERT_TRUE(win::qt::WriteWindowPng(frame->GetSafeHwnd(), file));
  const QImage png(QString::fromStdString(file));
  ASSERT_FALSE(png.isNull());
  const QPoint canvas = top->canvas()->pos();
  auto in_png = [&](CWnd& child, const RECT& r) {
    CPoint a(r.left, r.top);
    child.ClientToScreen(&a);
    const QPoint p = QPoint(a.x, a.y) - top->CanvasScreenOrigin() + canvas;
    return QRect(p, QSize(r.right - r.left, r.bottom - r.top));
  };

  struct Button {
    int index;  // in the tool bar, separators counted
    QRgb color;
    bool has;
  } buttons[] = {
      {12, qRgb(0, 128, 0), true},    // 1200 Validate: the green check mark
      {1, qRgb(192, 0, 0), true},     // 1270 Delete From Graph: the red minus
      {17, qRgb(255, 255, 0), true},  // 2110 Recommendation: the yellow lamp
      {0, qRgb(255, 255, 0), false},  // 1260 Add To Graph has no yellow
      {2, qRgb(0, 128, 0), false},    // a separator shows nothing
  };
  for (const Button& b : buttons) {
    RECT r{};
    frame->m_wndToolBar.GetItemRect(b.index, &r);
    const int n = PixelsOf(png, in_png(frame->m_wndToolBar, r), b.color);
    EXPECT_EQ(n > 0, b.has) << "button " << b.index << ": " << n << " pixels";
  }

  // Started for a domain: the domain view opens with the start-up name and
  // its collection waits for the job's result; its document shows the
  // job's status text, and the busy cursor of the job alone runs no busy
  // indicator.
  app_->m_wStartMode = KV_MODE_DOMAIN;
  frame->StartFrame();
  win::AdvanceClock(1000);
  qttest::Settle();
  ASSERT_TRUE(win::qt::WriteWindowPng(frame->GetSafeHwnd(), file));
  const QImage started(QString::fromStdString(file));
  RECT pane1{}, pane2{};
  frame->m_wndStatusBar.GetItemRect(1, &pane1);
  frame->m_wndStatusBar.GetItemRect(2, &pane2);
  CString text;
  frame->m_wndStatusBar.GetPaneText(2, text);
  EXPECT_STREQ(text, "Getting Configuration...");
  const QRect p2 = in_png(frame->m_wndStatusBar, pane2).adjusted(3, 3, -3, -3);
  const QRect p1 = in_png(frame->m_wndStatusBar, pane1).adjusted(3, 3, -3, -3);
  EXPECT_GT(qttest::DarkPixels(started, p2), 20) << "the status text";
  EXPECT_EQ(qttest::DarkPixels(started, p1), 0) << "the busy pane holds no text and no indicator";
  EXPECT_EQ(pane2.right - pane2.left, 200 + 2 * CStatusBar::kTextInset) << "pane 2 is 200 wide";

  // While the document is busy the tick draws the busy indicator into pane
  // 1: a frame of bitmaps 1400-1402, 14 by 14 at 4 right and 1 below its
  // corner.
  ASSERT_NE(korvel::Docs().domain, nullptr);
  korvel::Docs().domain->m_wBusy = 1;
  win::AdvanceClock(1000);
  qttest::Settle();
  ASSERT_TRUE(win::qt::WriteWindowPng(frame->GetSafeHwnd(), file));
  const QImage busy(QString::fromStdString(file));
  const QRect p1_all = in_png(frame->m_wndStatusBar, pane1);
  const QRect icon(p1_all.left() + 4, p1_all.top() + 1, 14, 14);
  EXPECT_GT(PixelsOf(busy, icon, qRgb(0, 0, 160)), 4) << "the indicator's dot";
  EXPECT_EQ(PixelsOf(busy, p2, qRgb(0, 0, 160)), 0);
  frame->DestroyWindow();
  qttest::Settle();
  app_->m_pMainWnd = nullptr;
}

}  // namespace
