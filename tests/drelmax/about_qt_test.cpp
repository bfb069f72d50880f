// DRELMAX's About box under the Qt host offscreen: the dialog of resource
// 100 shown as the program registers it, its texts read from its controls
// and its rendering checked at known pixels: dark text where the version
// line and the OK button's label lie, the dialog's face around them.
#include <QImage>
#include <gtest/gtest.h>

#include "drelmax/resource.h"
#include "drelmax/resources.h"
#include "drelmax/secapp.h"
#include "platform/qt/qthost.h"
#include "platform/win/dialog.h"
#include "platform/win/module.h"
#include "platform/win/syscolor.h"
#include "tests/platform/qt/qttest.h"

namespace {

TEST(AboutQt, ShowsTheVersionLineAndAnOkButton) {
  ASSERT_TRUE(qttest::InstallOffscreenHost());
  win::qt::QtHost* host = win::qt::CurrentQtHost();
  ASSERT_NE(host, nullptr);
  CSecureApp app;
  app.m_hInstance = win::RegisterProgram("DRELMAX", drelmax::StringTable());
  drelmax::RegisterResources(app.m_hInstance);
  const HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(app.m_hInstance);

  CAboutDlg about;
  ASSERT_TRUE(about.Create(drelmax::IDD_ABOUTBOX));
  about.ShowWindow(SW_SHOW);
  qttest::Settle();

  char text[64];
  about.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "About Kestralis");
  about.GetDlgItemText(drelmax::IDC_ABOUT_TEXT, text, sizeof text);
  EXPECT_STREQ(text, "Kestralis Version 1.0");
  about.GetDlgItemText(IDOK, text, sizeof text);
  EXPECT_STREQ(text, "OK");

  const QImage shot = host->Grab(about.m_hWnd).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  auto client = [&](int id) {
    RECT r;
    ::GetWindowRect(::GetDlgItem(about.m_hWnd, id), &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(about.m_hWnd, &a);
    ::ScreenToClient(about.m_hWnd, &b);
    return QRect(QPoint(a.x, a.y), QPoint(b.x - 1, b.y - 1));
  };
  const QRect line = client(drelmax::IDC_ABOUT_TEXT), ok = client(IDOK);
  ASSERT_TRUE(shot.rect().contains(line) && shot.rect().contains(ok)) << "controls inside the shot";
  EXPECT_GT(qttest::DarkPixels(shot, line), 30) << "the version line is drawn";
  EXPECT_GT(qttest::DarkPixels(shot, ok.adjusted(3, 3, -3, -3)), 5) << "the button's label";
  // Between the version line and the button: the dialog's face only.
  const QRect gap(line.right() + 4, line.top(), ok.left() - line.right() - 8, line.height());
  ASSERT_GT(gap.width(), 4);
  EXPECT_EQ(qttest::DarkPixels(shot, gap), 0);
  const QRgb face = shot.pixel(gap.center());
  const QRgb below = shot.pixel(line.left() + 5, line.bottom() + 6);
  EXPECT_EQ(face, below) << "one face colour around the texts";

  about.DestroyWindow();
  qttest::Settle();
  AfxSetResourceHandle(saved);
}

}  // namespace
