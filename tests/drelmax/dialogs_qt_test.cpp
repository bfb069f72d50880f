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
#include "tests/drelmax/hubqt.h"
#include "tests/platform/qt/qttest.h"

namespace {

using drelmaxtest::PixelsOf;

class DialogsQt : public drelmaxtest::HubQtTest {};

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
