// View > Profile of DRELMAX's main window on the simulated q7 hub under the
// Qt host offscreen: the pop-up library's table window opens over the
// frame, titled with the view name and the address, and its PNG shows the
// column headers in navy on the first line and the rows in black below.
#include <QImage>
#include <gtest/gtest.h>

#include <string>

#include "drelmax/cmdres.h"
#include "drelmax/mainfrm.h"
#include "include/flomen.h"
#include "include/plenor.h"
#include "include/varkel.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "tests/drelmax/drelmaxtest.h"
#include "tests/platform/qt/qttest.h"

namespace {

// Counts exact matches of the colour without its alpha byte, so a blended edge pixel of a letter
// does not count. QRect's right and bottom are the last column and row inside it, hence <=, and
// points outside the image are skipped.
int PixelsOf(const QImage& image, const QRect& r, QRgb color) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++n;
  return n;
}

// Finds a top-level window by its exact title, the frontmost first, and gives a null handle if
// there is none. The buffer cuts a title at 79 characters, so a longer one is not found.
HWND Titled(const std::string& title) {
  for (HWND w : win::TopLevelZOrder()) {
    char text[80] = {};
    GetWindowText(w, text, sizeof text);
    if (title == text) return w;
  }
  return HWND{};
}

class PopupQt : public drelmaxtest::DrelmaxTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
};

TEST_F(PopupQt, TheProfileViewOpensOverTheFrame) {
  const char* port = std::getenv("CORVAN_SIM_PORT");
  ASSERT_NE(port, nullptr) << "run this test through CTest";
  suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") + port + "\n");
  unsetenv("XDG_RUNTIME_DIR");
  std::string error;
  ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
  {
    // The hub must be in the device database before InitInstance looks at the address on the
    // command line. The block ends the life of db before the program starts.
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    ASSERT_TRUE(bTextToAddr(&d.addr, "127.0.0.21"));
    d.name = "hub21";
    d.read_community = "public";
    d.write_community = "private";
    d.timeout_ms = 2000;
    DWORD key = 0;
    ASSERT_EQ(db.Add(d, &key), PL_OK);
  }
  app_->m_lpCmdLine = "-n127.0.0.21";
  app_->InitInstance();
  auto* frame = dynamic_cast<CMainFrame*>(app_->m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  frame->ShowWindow(SW_SHOWNORMAL);
  qttest::Settle();

  frame->SendMessage(WM_COMMAND, drelmax::ID_VIEW_PROFILE);
  // SendMessage returns after the command has run, so the window can be looked up at once. Its
  // rows come later, from the network.
  const HWND view = Titled("SecurityProfile - 127.0.0.21");
  ASSERT_TRUE(view);
  EXPECT_EQ(GetParent(view), frame->GetSafeHwnd()) << "owned by the frame";
  // At most 120 steps of 500 ms, a minute of the manual clock, with a short wait for the network
  // in each. The count may be 0 or below until the rows are in.
  for (int i = 0; i < 120 && flomen::ViewRowCount(view) <= 0; ++i) {
    win::AdvanceClock(500);
    win::PumpUntil([&] { return flomen::ViewRowCount(view) > 0; }, 200);
  }
  ASSERT_GT(flomen::ViewRowCount(view), 0);
  // Repaints the view now that it has rows, so that the picture does not show an earlier, empty
  // state.
  InvalidateRect(view, nullptr, TRUE);
  qttest::Settle();

  const std::string file = suite_.dir() + "/profile.png";
  ASSERT_TRUE(win::qt::WriteWindowPng(view, file));
  const QImage png(QString::fromStdString(file));
  ASSERT_FALSE(png.isNull());
  win::qt::TopWindow* top = win::qt::CurrentQtHost()->WindowOf(view);
  ASSERT_NE(top, nullptr);
  RECT client{};
  GetClientRect(view, &client);
  // The picture is of the whole top window, so client coordinates are shifted by the canvas's
  // place in it.
  const QPoint at = top->canvas()->pos();
  const int line = 18;
  const QRect header(at.x(), at.y(), client.right, 4 + line);
  const QRect rows(at.x(), at.y() + 4 + line, client.right, client.bottom - 4 - line);
  EXPECT_GT(PixelsOf(png, header, qRgb(0, 0, 128)), 20) << "the column headers in navy";
  // The bound grows with the table: five rows must give more than 100 black pixels, so a few
  // painted rows out of many are unlikely to pass.
  EXPECT_GT(PixelsOf(png, rows, qRgb(0, 0, 0)), 20 * flomen::ViewRowCount(view)) << "the rows in black";
  EXPECT_EQ(PixelsOf(png, rows, qRgb(0, 0, 128)), 0) << "no navy below the header";

  frame->SendMessage(WM_CLOSE);
  qttest::Settle();
  EXPECT_FALSE(Titled("SecurityProfile - 127.0.0.21")) << "gone with the frame";
  // The frame was closed above, so the program object must not keep pointing to it when the
  // fixture is taken down.
  app_->m_pMainWnd = nullptr;
  win::ipc::Stop();
}

}  // namespace
