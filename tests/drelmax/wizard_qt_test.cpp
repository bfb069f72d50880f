// DRELMAX's wizards on the simulated q7 hub under the Qt host offscreen,
// written as PNGs and read back at known pixels: the node access wizard's
// MAC page with the hub's show-node list (its grey header row, two selected
// rows in the highlight colour, text in the rows; the buttons beside it,
// inside the wizard), and the KelSecure
// wizard's intrusion page with one box checked (a cross in its box, none in
// the other's) and its label, beside the wizard's button-face strip.
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "drelmax/cmdres.h"
#include "drelmax/enawiz.h"
#include "drelmax/host5wiz.h"
#include "drelmax/iniprof.h"
#include "drelmax/mainfrm.h"
#include "drelmax/resource.h"
#include "drelmax/snodetbl.h"
#include "drelmax/wizres.h"
#include "include/mibdefs.h"
#include "include/plenor.h"
#include "include/varkel.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "platform/win/syscolor.h"
#include "platform/win/wndpos.h"
#include "tests/drelmax/drelmaxtest.h"
#include "tests/drelmax/hubqt.h"
#include "tests/platform/qt/qttest.h"
#include "tests/platform/win/wintest.h"

namespace {

using drelmaxtest::PixelsOf;

class WizardsQt : public drelmaxtest::HubQtTest {
 protected:
  static void Press(CWnd* page, UINT id) {
    page->SendMessage(WM_COMMAND, id, MAKELPARAM(::GetDlgItem(page->m_hWnd, static_cast<int>(id)).raw(), BN_CLICKED));
    win::PumpMessages();
  }
};

TEST_F(WizardsQt, TheMacPageWithItsShowNodeList) {
  CMainFrame* f = StartHub();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->m_bReady, 1);
  CIniProfile().WriteString(f->m_szProfileSection, "HardwareSupport", "0", drelmax::IDS_INI_FILE);
  f->SendMessage(WM_COMMAND, drelmax::ID_CONFIG_WIZARD_ADD);
  ASSERT_NE(f->m_pWizard, nullptr);
  auto* w = dynamic_cast<CEnetNodeAccessWizard*>(f->m_pWizard->Window());
  ASSERT_NE(w, nullptr);
  Press(w->LocationPage(), drelmax::IDC_LOC_NEXT);
  Press(w->ActionPage(), drelmax::IDC_ACT_NEXT);
  ASSERT_EQ(w->GetActiveIndex(), 2);
  CNodeMacPage* page = w->MacPage();
  ASSERT_TRUE(Run([&] { return page->ShowNodes() && page->ShowNodes()->RequestId() == 0; }));
  ASSERT_GE(page->ShowNodes()->RecordCount(), 3);
  CSpreadGrid& g = page->ShowNodes()->Grid();
  for (LONG r : {1L, 3L}) {
    g.Row().SetNum(r);
    g.SelModeSelected().SetNum(1);
  }
  ::InvalidateRect(g.GetControl()->m_hWnd, nullptr, TRUE);
  qttest::Settle();
  const QImage png = Shot(w->m_hWnd, "macpage.png");
  ASSERT_FALSE(png.isNull());

  HWND sheet = g.GetControl()->m_hWnd;
  RECT client{};
  ::GetClientRect(sheet, &client);
  const QRect header = InPng(w->m_hWnd, sheet, RECT{40, 2, client.right - 20, 8});
  EXPECT_GT(PixelsOf(png, header, GetSysColor(COLOR_BTNFACE)), header.width() * header.height() / 3)
      << "a grey header row";
  EXPECT_GT(PixelsOf(png, InPng(w->m_hWnd, sheet, client), GetSysColor(COLOR_HIGHLIGHT)), 200)
      << "the selected rows";
  const QRect rows = InPng(w->m_hWnd, sheet, RECT{4, 18, client.right - 20, client.bottom - 20});
  EXPECT_GT(qttest::DarkPixels(png, rows), 50) << "text in the rows";
  // The page sits at (3, 3) in the wizard's client area, on button face.
  const QRect margin = InPng(w->m_hWnd, w->m_hWnd, RECT{0, 0, 3, 40});
  EXPECT_EQ(PixelsOf(png, margin, GetSysColor(COLOR_BTNFACE)), margin.width() * margin.height());
  // Every button whole inside the wizard, none over the list (its scroll
  // bar stays free).
  RECT list{}, inner{};
  ::GetWindowRect(sheet, &list);
  ::GetClientRect(w->m_hWnd, &inner);
  POINT origin{0, 0};
  ::ClientToScreen(w->m_hWnd, &origin);
  ::OffsetRect(&inner, origin.x, origin.y);
  for (UINT id : {drelmax::IDC_MAC_EXIT, drelmax::IDC_MAC_BACK, drelmax::IDC_MAC_ADD, drelmax::IDC_MAC_FINISH,
                  drelmax::IDC_MAC_HELP}) {
    RECT b{}, both{};
    ::GetWindowRect(::GetDlgItem(page->m_hWnd, static_cast<int>(id)), &b);
    EXPECT_FALSE(::IntersectRect(&both, &b, &list)) << "button " << id << " over the list";
    EXPECT_TRUE(b.left >= inner.left && b.right <= inner.right && b.bottom <= inner.bottom) << "button " << id;
  }
}

TEST_F(WizardsQt, TheIntrusionPageWithOneBoxChecked) {
  CMainFrame* f = StartHub();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->StartHostSecureWizard(), 0);
  auto* w = dynamic_cast<CHostSecureWizard*>(f->m_pWizard->Window());
  ASSERT_NE(w, nullptr);
  Press(w->LocationPage(), drelmax::IDC_HW_NEXT);
  ASSERT_EQ(w->GetActiveIndex(), 1);
  CIntrusionPage* page = w->IntrusionPage();
  wintest::Click(::GetDlgItem(page->m_hWnd, static_cast<int>(drelmax::IDC_IN_INTRUSION)));
  win::PumpMessages();
  ASSERT_EQ(::IsDlgButtonChecked(page->m_hWnd, drelmax::IDC_IN_INTRUSION), BST_CHECKED);
  qttest::Settle();
  const QImage png = Shot(w->m_hWnd, "intrusion.png");
  ASSERT_FALSE(png.isNull());

  // Inside each 13-pixel box, left in its button and centred: a cross in
  // the checked one, white in the other.
  auto inside = [&](UINT id) {
    HWND b = ::GetDlgItem(page->m_hWnd, static_cast<int>(id));
    RECT r{};
    ::GetClientRect(b, &r);
    const LONG top = (r.top + r.bottom - 13) / 2;
    return InPng(w->m_hWnd, b, RECT{2, top + 2, 11, top + 11});
  };
  EXPECT_GT(qttest::DarkPixels(png, inside(drelmax::IDC_IN_INTRUSION)), 8) << "the cross";
  EXPECT_EQ(qttest::DarkPixels(png, inside(drelmax::IDC_IN_EAVESDROP)), 0);
  EXPECT_GT(PixelsOf(png, inside(drelmax::IDC_IN_EAVESDROP), GetSysColor(COLOR_WINDOW)), 60);
  // The label in dark text.
  HWND label = ::GetDlgItem(page->m_hWnd, static_cast<int>(drelmax::IDC_IN_EAVESDROP));
  RECT lr{};
  ::GetClientRect(label, &lr);
  const QRect text = InPng(w->m_hWnd, label, RECT{17, 0, lr.right, lr.bottom});
  EXPECT_GT(qttest::DarkPixels(png, text), 20);
  // The wizard's own strip beside the page: button face.
  const QRect margin = InPng(w->m_hWnd, w->m_hWnd, RECT{0, 0, 3, 40});
  EXPECT_EQ(PixelsOf(png, margin, GetSysColor(COLOR_BTNFACE)), margin.width() * margin.height());
}

}  // namespace
