// The q7 hub's DRELMAX under the Qt host offscreen: a fixture that starts
// the program on the simulated hub 127.0.0.21 (added to the device store),
// runs the loop on the manual clock until something happened, and reads
// windows back from their PNGs at known pixels.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "drelmax/mainfrm.h"
#include "include/mibdefs.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "snmp/xltr.h"
#include "tests/drelmax/drelmaxtest.h"
#include "tests/platform/qt/qttest.h"

namespace drelmaxtest {

// Pixels of colour c in a rectangle of an image.
inline int PixelsOf(const QImage& image, const QRect& r, COLORREF c) {
  const QRgb want = qttest::Rgb(c);
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) ++n;
  return n;
}

class HubQtTest : public DrelmaxTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
  void TearDown() override {
    if (CWnd* f = app_->m_pMainWnd) {
      if (::IsWindow(f->GetSafeHwnd())) f->SendMessage(WM_CLOSE);
    }
    qttest::Settle();
    app_->m_pMainWnd = nullptr;
    win::ipc::Stop();
    DrelmaxTest::TearDown();
  }
  CMainFrame* StartHub() {
    const char* port = std::getenv("CORVAN_SIM_PORT");
    EXPECT_NE(port, nullptr) << "run this test through CTest";
    if (!port) return nullptr;
    suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nNetworkDefaultTimeout=25\nAgentPort=") +
                          port + "\n");
    unsetenv("XDG_RUNTIME_DIR");
    std::string error;
    EXPECT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    EXPECT_EQ(mib::LoadShippedDefinitions(&error), 0) << error;
    plenor::Db db;
    EXPECT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    EXPECT_TRUE(bTextToAddr(&d.addr, "127.0.0.21"));
    d.name = "hub21";
    d.read_community = "public";
    d.write_community = "private";
    d.timeout_ms = 2000;
    DWORD key = 0;
    EXPECT_EQ(db.Add(d, &key), PL_OK);
    app_->m_lpCmdLine = "-n127.0.0.21";
    app_->InitInstance();
    auto* f = dynamic_cast<CMainFrame*>(app_->m_pMainWnd);
    if (f) Run([f] { return f->m_nReadState == 1 && f->m_nReadStep == 1 && f->m_bReady == 1; });
    return f;
  }
  // Ticks of 100 ms of the manual clock until `done` (a minute of them at
  // most), each once what was sent has its reply (8 s of real time at most),
  // so that a slow reply never times out on the manual clock.
  bool Run(const std::function<bool()>& done) {
    for (int i = 0; i < 600 && !done(); ++i) {
      win::PumpUntil(
          [&] { return done() || (snmpcli::OpenRequests() == 0 && xltr::GetCounters().outstanding == 0); }, 8000);
      QCoreApplication::processEvents();
      if (done()) break;
      win::AdvanceClock(100);
    }
    return done();
  }
  // A child's client rectangle in the PNG of its top-level window.
  static QRect InPng(HWND top_window, HWND child, const RECT& r) {
    win::qt::TopWindow* top = win::qt::CurrentQtHost()->WindowOf(top_window);
    POINT a{r.left, r.top};
    ::ClientToScreen(child, &a);
    const QPoint p = QPoint(a.x, a.y) - top->CanvasScreenOrigin() + top->canvas()->pos();
    return QRect(p, QSize(r.right - r.left, r.bottom - r.top));
  }
  QImage Shot(HWND w, const char* name) {
    const std::string file = suite_.dir() + "/" + name;
    EXPECT_TRUE(win::qt::WriteWindowPng(w, file));
    return QImage(QString::fromStdString(file));
  }
};

}  // namespace drelmaxtest
