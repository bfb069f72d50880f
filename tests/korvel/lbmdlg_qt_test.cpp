// The load balance dialogs under the Qt host offscreen, read back from
// their images at known pixels: the parameter dialog 8103 with and without
// the note on unconnected ports (8109), and the status dialog 8223 with its
// bars at 0, 50 and 100 %: the filled part of a bar is RGB 0, 128, 0 and
// nothing beyond it is green.
#include <QImage>
#include <gtest/gtest.h>

#include <string>

#include "korvel/lbmdlg.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/qt/qtwindow.h"
#include "tests/korvel/korveltest.h"
#include "tests/platform/qt/qttest.h"

namespace {

// QImage::pixel returns the alpha in the top byte, so pixels are masked with 0xFFFFFF before they
// are compared with this.
constexpr QRgb kGreen = 0x008000;

class LbmDialogsQt : public korveltest::KorvelFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
  QImage Shot(HWND dlg, const char* name) {
    qttest::Settle();
    const std::string file = suite_.dir() + "/" + name;
    // EXPECT, because ASSERT cannot be used in a function that returns a value. If no image can be
    // loaded, the returned one is null, which the callers assert on.
    EXPECT_TRUE(win::qt::WriteWindowPng(dlg, file));
    return QImage(QString::fromStdString(file));
  }
  // A point of a control's client area in its dialog's image.
  static QPoint At(HWND dlg, HWND control, POINT p) {
    ::ClientToScreen(control, &p);
    win::qt::TopWindow* top = win::qt::CurrentQtHost()->WindowOf(dlg);
    // Screen to canvas, then canvas to top window: with the canvas at screen (100, 80) and at (0,
    // 20) in its window, screen point (110, 90) is image pixel (10, 30).
    return QPoint(p.x, p.y) - top->CanvasScreenOrigin() + top->canvas()->pos();
  }
  // With green set, counts exact kGreen pixels; otherwise any greenish one, whose green exceeds
  // both red and blue by more than 40. So 0, 128, 0 counts either way, while 200, 230, 200 never
  // does.
  static int Count(const QImage& im, HWND dlg, HWND control, RECT r, bool green) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const QPoint p = At(dlg, control, POINT{x, y});
        // Points outside the image are skipped, so a clipped control lowers the count.
        if (!im.rect().contains(p)) continue;
        const QRgb c = im.pixel(p) & 0xFFFFFF;
        if (green ? c == kGreen : (qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40)) ++n;
      }
    return n;
  }
};

TEST_F(LbmDialogsQt, TheParameterDialogShowsTheNoteOnlyForUnconnectedPorts) {
  for (WORD unconnected : {1, 0}) {
    SCOPED_TRACE(unconnected);
    CLbmParamDlg dlg(nullptr);
    dlg.m_wDetectMinutes = 5;
    dlg.m_wAnalysisMinutes = 30;
    dlg.m_fThreshold = 5.0f;
    dlg.m_wUnconnected = unconnected;
    ASSERT_TRUE(dlg.Create(IDD_LBMPARAM, nullptr));
    dlg.ShowWindow(SW_SHOW);
    const HWND h = dlg.GetSafeHwnd();
    const HWND note = ::GetDlgItem(h, static_cast<int>(IDC_LBM_NOTE));
    ASSERT_TRUE(note);
    const QImage im = Shot(h, unconnected ? "param-note.png" : "param.png");
    ASSERT_FALSE(im.isNull());
    RECT r;
    ::GetClientRect(note, &r);
    int dark = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const QPoint p = At(h, note, POINT{x, y});
        // Black text has grey value 0; a light dialog background such as 192 stays above the
        // limit.
        if (im.rect().contains(p) && qGray(im.pixel(p)) < 100) ++dark;
      }
    if (unconnected) {
      EXPECT_GT(dark, 30) << "the note's text";
    } else {
      EXPECT_EQ(dark, 0) << "no note";
    }
    char text[32];
    ::GetDlgItemText(h, static_cast<int>(IDC_LBM_THRESHOLD), text, sizeof text);
    EXPECT_STREQ(text, "5.00");
    dlg.DestroyWindow();
  }
}

TEST_F(LbmDialogsQt, TheStatusBarsAreGreenUpToTheirPercentage) {
  CLbmStatusDlg dlg(nullptr);
  // There is no Create call here: the window has to exist once the constructor returns.
  const HWND h = dlg.GetSafeHwnd();
  ASSERT_TRUE(::IsWindow(h));
  dlg.ShowWindow(SW_SHOW);
  // Bars 0, 1 and 3 correspond to the detect, analysis and setup controls in the table below.
  dlg.SetBar(0, 0);
  dlg.SetBar(1, 50);
  dlg.SetBar(3, 100);
  const QImage im = Shot(h, "status.png");
  ASSERT_FALSE(im.isNull());
  struct Case {
    UINT control;
    int percent;
  } cases[] = {{IDC_LBM_BAR_DETECT, 0}, {IDC_LBM_BAR_ANALYSIS, 50}, {IDC_LBM_BAR_SETUP, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    const HWND bar = ::GetDlgItem(h, static_cast<int>(c.control));
    ASSERT_TRUE(bar);
    RECT client;
    ::GetClientRect(bar, &client);
    // The dialog's own FilledRect gives the expected area, so the pixels are checked for agreement
    // with it.
    const RECT fill = CLbmStatusDlg::FilledRect(client, c.percent);
    const int height = client.bottom - client.top;
    // At 0 % there is no filled pixel to probe. Right and bottom are exclusive, hence the - 1 for
    // the last corner.
    if (c.percent > 0) {
      // Known pixels inside the filled part.
      for (POINT p : {POINT{fill.left, fill.top}, POINT{(fill.left + fill.right) / 2, height / 2},
                      POINT{fill.right - 1, fill.bottom - 1}})
        EXPECT_EQ(im.pixel(At(h, bar, p)) & 0xFFFFFF, kGreen) << p.x << "," << p.y;
      EXPECT_EQ(Count(im, h, bar, fill, true), (fill.right - fill.left) * (fill.bottom - fill.top)) << "all of it";
    }
    // Nothing green beyond it.
    RECT beyond = client;
    // At 0 % the whole client area must be free of green.
    beyond.left = c.percent > 0 ? fill.right : client.left;
    EXPECT_EQ(Count(im, h, bar, beyond, false), 0);
    // The top two rows stay free of green across the full width, even at 100 %.
    RECT border{client.left, client.top, client.right, client.top + 2};
    EXPECT_EQ(Count(im, h, bar, border, false), 0) << "the top inset";
  }
}

}  // namespace
