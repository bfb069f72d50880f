// A frame of the class library under the Qt host offscreen: a menu, a tool
// bar with images from a strip, a status bar and a static splitter with two
// views, rendered to a PNG and checked at known pixels (the menu bar row,
// each button's image, the status text, both panes and the bar between
// them); a button pressed through Qt's mouse events sends its command.
#include <QMenuBar>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/afx/app.h"
#include "platform/afx/create.h"
#include "platform/afx/dc.h"
#include "platform/afx/frame.h"
#include "platform/afx/splitter.h"
#include "platform/afx/statbar.h"
#include "platform/afx/toolbar.h"
#include "platform/afx/view.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/bitmaprc.h"
#include "platform/win/menu.h"
#include "platform/win/module.h"
#include "tests/platform/qt/qttest.h"

namespace {

constexpr COLORREF kLeftPane = RGB(0, 0, 255);
constexpr COLORREF kRightPane = RGB(0, 160, 0);
constexpr COLORREF kImages[] = {RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 255, 255)};
constexpr UINT kCmdAdd = 1260;
constexpr UINT kCmdDelete = 1270;
constexpr UINT kCmdValidate = 1200;
constexpr UINT kButtons[] = {kCmdAdd, kCmdDelete, ID_SEPARATOR, kCmdValidate};
constexpr UINT kStrip = 2;
constexpr const char* kPrompt = "Validate Switch Information";

class FillView : public CView {
 public:
  void OnDraw(CDC* dc) override {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, Color());
  }
  virtual COLORREF Color() const = 0;
};

class LeftView : public FillView {
  DECLARE_DYNCREATE(LeftView)

 public:
  COLORREF Color() const override { return kLeftPane; }
};
IMPLEMENT_DYNCREATE(LeftView, CView)

class RightView : public FillView {
  DECLARE_DYNCREATE(RightView)

 public:
  COLORREF Color() const override { return kRightPane; }
};
IMPLEMENT_DYNCREATE(RightView, CView)

class QtFrame : public CFrameWnd {
 public:
  CToolBar tools;
  CStatusBar status;
  CSplitterWnd split;
  std::vector<UINT> commands;

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override {
    return split.CreateStatic(this, 1, 2) &&
           split.CreateView(0, 0, RUNTIME_CLASS(LeftView), CSize(150, 0), context) &&
           split.CreateView(0, 1, RUNTIME_CLASS(RightView), CSize(0, 0), context);
  }
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!tools.Create(this)) return -1;
    tools.SetSizes(CSize(26, 26), CSize(20, 20));
    if (!tools.LoadBitmap(kStrip)) return -1;
    if (!tools.SetButtons(kButtons, static_cast<int>(std::size(kButtons)))) return -1;
    if (!status.Create(this)) return -1;
    const UINT panes[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
    if (!status.SetIndicators(panes, 2)) return -1;
    return 0;
  }
  afx_msg void OnCommandRange(UINT nID) { commands.push_back(nID); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(QtFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND_RANGE(kCmdValidate, kCmdDelete, OnCommandRange)
END_MESSAGE_MAP()

class FrameQtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(qttest::InstallOffscreenHost());
  }
  void SetUp() override {
    host = win::qt::CurrentQtHost();
    ASSERT_NE(host, nullptr);
    // The program's bitmap: one solid 20 x 20 image per button.
    module = win::RegisterProgram("frameqttest");
    win::BitmapImage strip{20 * static_cast<int>(std::size(kImages)), 20, {}};
    for (int y = 0; y < strip.height; ++y)
      for (int x = 0; x < strip.width; ++x) strip.pixels.push_back(kImages[x / 20]);
    ASSERT_TRUE(win::RegisterBitmap(module, kStrip, strip));
    saved = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    frame = new QtFrame;
    CCreateContext context;
    context.m_pCurrentFrame = frame;
    ASSERT_TRUE(frame->Create(nullptr, "Bars and panes", WS_OVERLAPPEDWINDOW, CRect(30, 30, 530, 430), nullptr,
                              nullptr, 0, &context));
    HMENU menu = win::LoadMenuTemplate({
        {"&File", {{"E&xit", ID_APP_EXIT}}},
        {"&View", {{"&Validate", kCmdValidate}}},
    });
    ::SetMenu(frame->m_hWnd, menu);
    frame->SetActiveView(static_cast<CView*>(frame->split.GetPane(0, 0)));
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    qttest::Settle();  // the frame's own idle prompt, posted at its creation, first
    frame->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(kPrompt));
    qttest::Settle();
    top = host->WindowOf(frame->m_hWnd);
    ASSERT_NE(top, nullptr);
  }
  void TearDown() override {
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    app.m_pMainWnd = nullptr;
    AfxSetResourceHandle(saved);
    qttest::Settle();
  }
  // A client point of a window of the frame as a point of the canvas.
  QPoint Canvas(CWnd* wnd, POINT client) const {
    wnd->ClientToScreen(&client);
    return QPoint(client.x, client.y) - top->CanvasScreenOrigin();
  }

  CWinApp app{"FrameQtTest"};
  HINSTANCE module;
  HINSTANCE saved;
  win::qt::QtHost* host = nullptr;
  win::qt::TopWindow* top = nullptr;
  QtFrame* frame = nullptr;
};

TEST_F(FrameQtTest, MenuToolBarStatusBarAndPanesAreWhereTheyBelong) {
  const QString file = "afx_frame.png";
  ASSERT_TRUE(host->Grab(frame->m_hWnd).save(file));
  const QImage png(file);
  ASSERT_FALSE(png.isNull());
  const QPoint at = top->canvas()->pos();  // the canvas inside the grabbed image

  // The menu bar row above the canvas, with its items' text.
  ASSERT_TRUE(top->menuBar()->isVisible());
  const int bar = top->menuBar()->height();
  EXPECT_GT(bar, 0);
  EXPECT_GE(at.y(), bar);
  EXPECT_GT(qttest::DarkPixels(png, QRect(0, 0, 100, bar)), 10) << "the menu titles";
  ASSERT_EQ(top->menuBar()->actions().size(), 2);

  // The tool bar along the top: each button shows its image in the middle
  // and its raised face around it.
  CRect tools;
  frame->tools.GetWindowRect(&tools);
  frame->ScreenToClient(&tools);
  EXPECT_EQ(tools.top, 0);
  const int buttons[] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) {
    CRect b;
    frame->tools.GetItemRect(buttons[i], &b);
    EXPECT_EQ(png.pixel(at + Canvas(&frame->tools, b.CenterPoint())), qttest::Rgb(kImages[i])) << "button " << i;
    EXPECT_EQ(png.pixel(at + Canvas(&frame->tools, CPoint(b.left + 1, b.CenterPoint().y))),
              qttest::Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)))
        << "button " << i;
  }
  CRect gap;
  frame->tools.GetItemRect(2, &gap);
  EXPECT_EQ(png.pixel(at + Canvas(&frame->tools, gap.CenterPoint())), qttest::Rgb(GetSysColor(COLOR_BTNFACE)))
      << "the separator is bare";

  // The status bar along the bottom: the prompt in pane 0, "CAP" in pane 1.
  CRect status;
  frame->status.GetWindowRect(&status);
  frame->ScreenToClient(&status);
  CRect client;
  frame->GetClientRect(&client);
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(frame->status.GetPaneText(0), kPrompt);
  CRect prompt, cap;
  frame->status.GetItemRect(0, &prompt);
  frame->status.GetItemRect(1, &cap);
  const QPoint p0 = at + Canvas(&frame->status, prompt.TopLeft());
  EXPECT_GT(qttest::DarkPixels(png, QRect(p0, QSize(150, prompt.Height()))), 40) << "the prompt's text";
  EXPECT_EQ(qttest::DarkPixels(png, QRect(p0 + QPoint(260, 0), QSize(40, prompt.Height()))), 0)
      << "nothing past its end";
  EXPECT_GT(qttest::DarkPixels(png, QRect(at + Canvas(&frame->status, cap.TopLeft()), QSize(cap.Width(), cap.Height()))),
            10);

  // The splitter between them: the left pane 150 wide, the right the rest,
  // the bar between them in the face colour.
  CRect left = frame->split.PaneRect(0, 0);
  CRect right = frame->split.PaneRect(0, 1);
  EXPECT_EQ(left.Width(), 150);
  EXPECT_EQ(png.pixel(at + Canvas(&frame->split, left.CenterPoint())), qttest::Rgb(kLeftPane));
  EXPECT_EQ(png.pixel(at + Canvas(&frame->split, right.CenterPoint())), qttest::Rgb(kRightPane));
  EXPECT_EQ(png.pixel(at + Canvas(&frame->split, CPoint(left.right + 4, left.CenterPoint().y))),
            qttest::Rgb(GetSysColor(COLOR_BTNFACE)));
  CRect split;
  frame->split.GetWindowRect(&split);
  frame->ScreenToClient(&split);
  EXPECT_EQ(split.top, tools.bottom);
  EXPECT_EQ(split.bottom, status.top);
}

TEST_F(FrameQtTest, AToolBarButtonClickedThroughQtSendsItsCommand) {
  CRect b;
  frame->tools.GetItemRect(3, &b);
  const QPointF p = Canvas(&frame->tools, b.CenterPoint());
  const QPointF g = top->canvas()->mapToGlobal(p);
  QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(top->canvas(), &press);
  qttest::Settle();
  EXPECT_TRUE(frame->tools.GetButtonStyle(3) & TBBS_PRESSED);
  QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(top->canvas(), &release);
  qttest::Settle();
  EXPECT_EQ(frame->commands, std::vector<UINT>{kCmdValidate});
}

}  // namespace
