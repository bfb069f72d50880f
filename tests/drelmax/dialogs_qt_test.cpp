// The Add/Modify dialog and the status view on the simulated q7 hub under
// the Qt host offscreen, written as PNGs and read back at known pixels: the
// show-node list's grey header row, its selected rows in the highlight
// colour, the disabled segment combo's grey arrow beside the enabled mode
// combo's black one; the status view's header row and its filled rows.
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "drelmax/dlgres.h"
#include "drelmax/mainfrm.h"
#include "drelmax/nsecsts.h"
#include "drelmax/secfgdlg.h"
#include "drelmax/snodetbl.h"
#include "drelmax/statvdlg.h"
#include "include/mibdefs.h"
#include "include/plenor.h"
#include "include/varkel.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/qt/qtwindow.h"
#include "platform/vbx/spread.h"
#include "platform/win/input.h"
#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "platform/win/syscolor.h"
#include "platform/win/wndpos.h"
#include "tests/drelmax/drelmaxtest.h"
#include "tests/platform/qt/qttest.h"

namespace {

int PixelsOf(const QImage& image, const QRect& r, COLORREF c) {
  const QRgb want = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) ++n;
  return n;
}

class DialogsQt : public drelmaxtest::DrelmaxTest {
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
  bool Run(const std::function<bool()>& done) {
    for (int i = 0; i < 600 && !done(); ++i) {
      win::AdvanceClock(100);
      win::PumpUntil(done, 200);
      QCoreApplication::processEvents();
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

TEST_F(DialogsQt, TheAddDialogsHeaderSelectionAndDisabledCombo) {
  CMainFrame* f = StartHub();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->m_bReady, 1);
  BYTE entry[secentry::kSize] = {};
  le::put(entry, secentry::nEntryState, 1);
  CSecureCfgDialog dlg(f, &f->m_addrTarget);
  dlg.StartEdit(f->m_pDevCfg, f->m_pProfile, entry, 0, 0, SC_MODE_ADD);
  ASSERT_TRUE(Run([&] { return dlg.ShowNodes() && dlg.ShowNodes()->RequestId() == 0; }));
  ASSERT_GE(dlg.ShowNodes()->RecordCount(), 3);
  CSpreadGrid& g = dlg.ShowNodes()->Grid();
  for (LONG r : {1L, 3L}) {
    g.Row().SetNum(r);
    g.SelModeSelected().SetNum(1);
  }
  dlg.ShowWindow(SW_SHOW);
  ::InvalidateRect(g.GetControl()->m_hWnd, nullptr, TRUE);
  qttest::Settle();
  const QImage png = Shot(dlg.m_hWnd, "cfgdlg.png");
  ASSERT_FALSE(png.isNull());

  // Header row and data rows of the sheet, by the control's own layout.
  HWND sheet = g.GetControl()->m_hWnd;
  RECT client{};
  ::GetClientRect(sheet, &client);
  const int row_h = 14;  // a little less than a row at the dialog font
  const QRect header = InPng(dlg.m_hWnd, sheet, RECT{40, 2, client.right - 20, 2 + row_h / 2});
  EXPECT_GT(PixelsOf(png, header, GetSysColor(COLOR_BTNFACE)), header.width() * header.height() / 3)
      << "a grey header row";
  const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_GT(PixelsOf(png, InPng(dlg.m_hWnd, sheet, client), hi), 200) << "the selected rows";

  // The disabled segment combo draws a grey arrow; the mode combo a black one.
  auto arrow = [&](UINT id) {
    HWND c = ::GetDlgItem(dlg.m_hWnd, static_cast<int>(id));
    RECT r{};
    ::GetClientRect(c, &r);
    return InPng(dlg.m_hWnd, c, RECT{r.right - 16, r.top + 2, r.right - 2, r.bottom - 2});
  };
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, static_cast<int>(drelmax::IDC_CFG_SEGMENT))));
  EXPECT_GT(PixelsOf(png, arrow(drelmax::IDC_CFG_SEGMENT), GetSysColor(COLOR_GRAYTEXT)), 3);
  EXPECT_EQ(PixelsOf(png, arrow(drelmax::IDC_CFG_SEGMENT), GetSysColor(COLOR_BTNTEXT)), 0);
  EXPECT_GT(PixelsOf(png, arrow(drelmax::IDC_CFG_MODE), GetSysColor(COLOR_BTNTEXT)), 3);
  ::SendMessage(dlg.m_hWnd, WM_CLOSE, 0, 0);
  qttest::Settle();
}

TEST_F(DialogsQt, TheStatusViewsHeaderAndRows) {
  CMainFrame* f = StartHub();
  ASSERT_NE(f, nullptr);
  CStatusViewDlg view(f, &f->m_addrTarget, f->m_pAgentSrv, f->m_hOptionTable, f->m_pProfile, f->m_pDevCfg);
  ASSERT_NE(view.Table(), nullptr);
  ASSERT_TRUE(Run([&] { return view.Table()->RequestId() == 0; }));
  ASSERT_GT(view.Table()->Grid().DataRowCnt().GetNum(), 3);
  qttest::Settle();
  const QImage png = Shot(view.m_hWnd, "status.png");
  ASSERT_FALSE(png.isNull());
  HWND sheet = view.Table()->Grid().GetControl()->m_hWnd;
  RECT client{};
  ::GetClientRect(sheet, &client);
  const QRect header = InPng(view.m_hWnd, sheet, RECT{40, 2, client.right - 20, 8});
  EXPECT_GT(PixelsOf(png, header, GetSysColor(COLOR_BTNFACE)), header.width() * header.height() / 3);
  // The rows carry dark text on the sheet's grey background.
  const QRect rows = InPng(view.m_hWnd, sheet, RECT{40, 24, client.right - 20, 80});
  EXPECT_GT(qttest::DarkPixels(png, rows), 50) << "text in the rows";
  ::SendMessage(view.m_hWnd, WM_CLOSE, 0, 0);
  qttest::Settle();
}

}  // namespace
