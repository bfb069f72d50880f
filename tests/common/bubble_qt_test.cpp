// The tool-tip bubble under the Qt host offscreen: a frame with a CToolBarEx,
// the mouse resting on a button for the delay (manual clock), then the frame
// and the bubble rendered and put together in one PNG, checked at known
// pixels: the bubble's light-yellow face, its dark text centred in it and
// nothing past the text, the bubble half a cursor below the button, the
// button's face above it.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/bubble.h"
#include "common/framex.h"
#include "common/toolbarx.h"
#include "platform/afx/app.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/module.h"
#include "platform/win/syscolor.h"
#include "tests/platform/qt/qttest.h"

namespace {

constexpr UINT kCmdValidate = 1200;
constexpr UINT kCmdDelete = 1270;
constexpr UINT kButtons[] = {kCmdValidate, ID_SEPARATOR, kCmdDelete};
const win::StringTable kStrings = {
    {kCmdValidate, "Validate Switch Information\nValidate Switch"},
    {kCmdDelete, "Delete the device\nDelete"},
};

class BubbleQtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(qttest::InstallOffscreenHost());
  }
  void SetUp() override {
    host = win::qt::CurrentQtHost();
    ASSERT_NE(host, nullptr);
    win::ResetInput();
    win::UseManualClock(0);
    module = win::RegisterProgram("bubbleqttest", kStrings);
    saved = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    frame = new CFrameWndEx;
    ASSERT_TRUE(frame->Create(nullptr, "Tips", WS_OVERLAPPEDWINDOW, CRect(30, 30, 430, 330)));
    app.m_pMainWnd = frame;
    ASSERT_TRUE(bar.Create(frame));
    bar.SetSizes(CSize(26, 26), CSize(20, 20));
    ASSERT_TRUE(bar.SetButtons(kButtons, static_cast<int>(std::size(kButtons))));
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    qttest::Settle();
  }
  void TearDown() override {
    bar.DestroyWindow();
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    app.m_pMainWnd = nullptr;
    AfxSetResourceHandle(saved);
    win::UseRealClock();
    qttest::Settle();
    win::ResetInput();
  }

  CWinApp app{"BubbleQtTest"};
  HINSTANCE module;
  HINSTANCE saved;
  win::qt::QtHost* host = nullptr;
  CFrameWndEx* frame = nullptr;
  CToolBarEx bar;
};

TEST_F(BubbleQtTest, TheTipIsALightYellowBubbleWithItsTextBelowTheButton) {
  CRect button;
  bar.GetItemRect(0, &button);
  CPoint cursor = button.CenterPoint();
  bar.ClientToScreen(&cursor);
  win::MouseInput(WM_MOUSEMOVE, cursor);
  qttest::Settle();
  win::AdvanceClock(CBubble::kDelayMs);
  qttest::Settle();
  CBubble& bubble = CBubble::s_wndBubble;
  ASSERT_TRUE(bubble.IsWindowVisible());
  CRect at;
  bubble.GetWindowRect(&at);
  ASSERT_EQ(at.TopLeft(), CPoint(cursor.x, cursor.y + ::GetSystemMetrics(SM_CYCURSOR) / 2));

  // The frame and the bubble, each as its window shows, put together where
  // they are on the screen.
  win::qt::TopWindow* frame_top = host->WindowOf(frame->m_hWnd);
  win::qt::TopWindow* bubble_top = host->WindowOf(bubble.m_hWnd);
  ASSERT_NE(frame_top, nullptr);
  ASSERT_NE(bubble_top, nullptr);
  QImage scene = host->Grab(frame->m_hWnd).convertToFormat(QImage::Format_RGB32);
  const QImage tip = host->Grab(bubble.m_hWnd);
  ASSERT_FALSE(scene.isNull());
  ASSERT_FALSE(tip.isNull());
  const QPoint frame_at = frame_top->canvas()->pos();  // the canvas inside the grab
  const QPoint bubble_at = bubble_top->canvas()->pos();
  auto in_scene = [&](POINT screen) {
    return QPoint(screen.x, screen.y) - frame_top->CanvasScreenOrigin() + frame_at;
  };
  const QPoint tip_screen = bubble_top->CanvasScreenOrigin();
  const QPoint tip_origin = in_scene(POINT{tip_screen.x(), tip_screen.y()}) - bubble_at;
  {
    QPainter p(&scene);
    p.drawImage(tip_origin, tip);
  }
  const QString file = "bubble_beside_toolbar.png";
  ASSERT_TRUE(scene.save(file));
  const QImage png(file);
  ASSERT_FALSE(png.isNull());

  // The bubble's client area in the scene.
  CRect client;
  bubble.GetClientRect(&client);
  CPoint client_origin(0, 0);
  bubble.ClientToScreen(&client_origin);
  const QPoint c = in_scene(client_origin);
  const QRect face(c, QSize(client.Width(), client.Height()));
  const QRgb yellow = qttest::Rgb(CBubble::kColor);
  EXPECT_EQ(yellow, qRgb(255, 255, 112));
  EXPECT_EQ(png.pixel(face.topLeft() + QPoint(1, 1)), yellow) << "the face, left of the text";
  EXPECT_EQ(png.pixel(face.bottomRight() - QPoint(1, 1)), yellow) << "the face, right of the text";

  // The text: dark pixels in both halves of the face (it is centred), none
  // in the margins the size rule leaves.
  const int half = face.width() / 2;
  EXPECT_GT(qttest::DarkPixels(png, QRect(face.left(), face.top(), half, face.height())), 10);
  EXPECT_GT(qttest::DarkPixels(png, QRect(face.left() + half, face.top(), face.width() - half, face.height())), 10);
  EXPECT_EQ(qttest::DarkPixels(png, QRect(face.left(), face.top(), 2, face.height())), 0);
  EXPECT_EQ(qttest::DarkPixels(png, QRect(face.right() - 1, face.top(), 2, face.height())), 0);
  CString text;
  bubble.GetWindowText(text);
  EXPECT_EQ(text.str(), "Validate Switch");

  // Beside the tool bar: the button's face is left as it was just above the
  // bubble, and the bubble's top is below the button's middle.
  CPoint above(button.left + 2, button.top + 4);
  bar.ClientToScreen(&above);
  EXPECT_LT(above.y, at.top);
  EXPECT_EQ(png.pixel(in_scene(above)), qttest::Rgb(GetSysColor(COLOR_BTNFACE)));
}

}  // namespace
