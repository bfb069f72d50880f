// The domain and community views under the Qt host offscreen on the
// simulated network (fixture simnet), read back from the frame's image at
// known pixels: the domain view's list of the domain's ports and its graph
// pane's caption; the community view's "X" cells of the production domain
// (a member on all three switches) against the spare domain's empty row,
// its "Switch" header bar, and the graph caption "Switch/Domain Packet
// Received Rate" over the line that the fed values draw.
#include <QImage>
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>

#include "include/flomen.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "korvel/graphvw.h"
#include "korvel/listview.h"
#include "korvel/pss.h"
#include "korvel/viewdoc.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/qt/qtwindow.h"
#include "snmp/xltr.h"
#include "tests/common/simclock.h"
#include "tests/korvel/korveltest.h"
#include "tests/platform/qt/qttest.h"

namespace {

using korveltest::KorvelFixture;

class ViewsQt : public KorvelFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
  void SetUp() override {
    KorvelFixture::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    WriteCorvanIni(port);
    for (const char* f : {"swstat.ini", "swdomain.ini", "recorder.ini"}) ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped(f));
    unsetenv("XDG_RUNTIME_DIR");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    AddDevice("127.0.0.11", "sw24-lab", "public", "private", 3000);
    AddDevice("127.0.0.14", "sw16-lab", "public", "private", 3000);
    korvel::ResetPopupIntervals();
    win::UseManualClock(1000);
    // The network's time follows the manual clock (its run clock).
    ASSERT_TRUE(clock_.ok());
    clock_.Set(win::Now());
  }
  void TearDown() override {
    if (CMainFrame* f = Frame()) {
      f->PostMessage(WM_CLOSE);
      win::PumpMessages();
      qttest::Settle();
    }
    app_->m_pMainWnd = nullptr;
    app_->ExitInstance();
    KorvelFixture::TearDown();
  }
  QImage Shot(const char* name) {
    qttest::Settle();
    const std::string file = suite_.dir() + "/" + name;
    EXPECT_TRUE(win::qt::WriteWindowPng(Frame()->GetSafeHwnd(), file));
    return QImage(QString::fromStdString(file));
  }
  // A point of a window (its client area, or with `window` its whole
  // rectangle) in the frame's image.
  QPoint At(HWND hwnd, POINT p, bool window = false) {
    if (window) {
      RECT r;
      ::GetWindowRect(hwnd, &r);
      p.x += r.left;
      p.y += r.top;
    } else {
      ::ClientToScreen(hwnd, &p);
    }
    win::qt::TopWindow* top = win::qt::CurrentQtHost()->WindowOf(Frame()->GetSafeHwnd());
    return QPoint(p.x, p.y) - top->CanvasScreenOrigin() + top->canvas()->pos();
  }
  // Pixels of a colour in a rectangle of a window's client area.
  int Count(const QImage& im, HWND hwnd, RECT r, QRgb color) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const QPoint p = At(hwnd, POINT{x, y});
        if (im.rect().contains(p) && (im.pixel(p) & 0xFFFFFF) == (color & 0xFFFFFF)) ++n;
      }
    return n;
  }
  // Coloured pixels in a graph pane's client area: its series lines, on a
  // grey and black ground.
  int LinePixels(const QImage& im, CWnd* pane) {
    RECT gc;
    pane->GetClientRect(&gc);
    int n = 0;
    for (int y = gc.top; y < gc.bottom; ++y)
      for (int x = gc.left; x < gc.right; ++x) {
        const QPoint p = At(pane->GetSafeHwnd(), POINT{x, y});
        if (!im.rect().contains(p)) continue;
        const QRgb c = im.pixel(p);
        n += qRed(c) != qGreen(c) || qGreen(c) != qBlue(c);
      }
    return n;
  }
  // A graph pane's caption bar: dark grey with its text in white, centred.
  void ExpectCaptionBar(const QImage& im, CWnd* pane, const char* text) {
    CString now;
    pane->GetWindowText(now);
    EXPECT_STREQ(now, text);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    RECT w;
    ::GetWindowRect(pane->GetSafeHwnd(), &w);
    const int width = w.right - w.left;
    EXPECT_EQ(im.pixel(At(pane->GetSafeHwnd(), POINT{4, 3}, true)) & 0xFFFFFF, 0x808080u);
    int white = 0;
    for (int x = width / 2 - 90; x < width / 2 + 90; ++x)
      for (int y = 2; y < caption - 2; ++y)
        white += (im.pixel(At(pane->GetSafeHwnd(), POINT{x, y}, true)) & 0xFFFFFF) == 0xFFFFFFu;
    EXPECT_GT(white, 20) << "the caption text";
  }

  corvan::test::SimClock clock_;
};

TEST_F(ViewsQt, TheDomainAndCommunityViewsAtKnownPixels) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dproduction";
  ASSERT_TRUE(app_->InitInstance());
  auto* doc = static_cast<CVlanViewDoc*>(korvel::Docs().domain);
  ASSERT_NE(doc, nullptr);
  for (int i = 0; i < 400 && Frame() && !(doc->Popup(2) && doc->m_pListView->ConfigBlocks() >= 3); ++i) {
    win::PumpUntil(Idle, 8000);
    win::PumpMessages();
    clock_.Advance(500);
  }
  ASSERT_NE(Frame(), nullptr);
  // The domain's 20 ports that the pop-ups report.
  ASSERT_EQ(doc->m_pListView->GetRowCount(), 20);

  // The domain view's utilisation graph: the pop-up library samples the
  // first port over SNMP on the manual clock until the graph has points.
  const DWORD domainGraph = doc->m_pGraphView->GraphHandle(1);
  ASSERT_NE(domainGraph, 0u);
  for (int i = 0; i < 400 && flomen::SeriesPoints(domainGraph, 0).size() < 3; ++i) {
    win::PumpUntil(Idle, 8000);
    win::PumpMessages();
    clock_.Advance(500);
  }
  ASSERT_GE(flomen::SeriesPoints(domainGraph, 0).size(), 3u);

  // The domain view: its rows of text under the list's caption, the graph
  // pane's caption bar and the line of the sampled values.
  QImage image = Shot("domain.png");
  ASSERT_FALSE(image.isNull());
  ExpectCaptionBar(image, doc->m_pGraphView, "Utilization Graph");
  const HWND listCtl = doc->m_pListView->m_pSheetCtl->m_hWnd;
  RECT lc;
  ::GetClientRect(listCtl, &lc);
  EXPECT_GT(Count(image, listCtl, RECT{0, 16, lc.right, std::min<LONG>(lc.bottom, 16 * 8)}, qRgb(0, 0, 0)), 100)
      << "the rows' text";
  EXPECT_GT(LinePixels(image, doc->m_pGraphView), 20) << "the domain graph's line";

  // The community view, its graph fed with two cycles of values.
  Frame()->SendMessage(WM_COMMAND, ID_VIEW_COMMUNITY);
  auto* comm = static_cast<CCommunityViewDoc*>(korvel::Docs().community);
  ASSERT_NE(comm, nullptr);
  ASSERT_EQ(comm->SwitchCount(), 3);
  for (int cycle = 0; cycle < 2; ++cycle)
    for (const char* agent : {"127.0.0.11", "127.0.0.14", "127.0.0.15"}) {
      const std::size_t stride = popuprow::Size(5);
      HGLOBAL head = GlobalAlloc(GHND, popupdata::kSize), rows = GlobalAlloc(GHND, static_cast<DWORD>(stride * 8));
      BYTE* h = static_cast<BYTE*>(GlobalLock(head));
      NETADDR a{};
      bTextToAddr(&a, agent);
      corvan::WriteAddr(h, popupdata::addr.offset, a);
      le::put(h, popupdata::wState, popupdata::kStateRows);
      le::put(h, popupdata::wRowCount, 8);
      le::put(h, popupdata::hRows, rows.raw());
      le::put(h, popupdata::wStride, 5);
      BYTE* r = static_cast<BYTE*>(GlobalLock(rows));
      for (int k = 0; k < 8; ++k)
        le::put_float(r + k * stride, popuprow::Float(0), static_cast<float>(50 + 400 * cycle));
      GlobalUnlock(rows);
      GlobalUnlock(head);
      ::SendMessage(comm->GetSafeHwnd(), CCommunityViewDoc::s_wmCommunityStat, head.raw(), 0);
      GlobalFree(rows);
      GlobalFree(head);
    }
  CGraphView* graph = comm->m_pGraphView;
  ASSERT_EQ(flomen::SeriesPoints(graph->GraphHandle(1), 0).size(), 2u);
  image = Shot("community.png");
  ASSERT_FALSE(image.isNull());
  ExpectCaptionBar(image, graph, "Switch/Domain Packet Received Rate");
  EXPECT_GT(LinePixels(image, graph), 20) << "the series line";

  // The list: the "Switch" bar over the switches' columns, and an "X" in
  // each switch's cell of the production row, none in the spare row.
  CListView* list = comm->m_pListView;
  CPssSheet& sheet = *list->m_pSheet;
  auto widthOf = [&](LONG col) {
    sheet.Adapter().Col().SetNum(col);
    LONG twips = 0;
    sheet.Adapter().ColWidthToTwips(sheet.Adapter().ColWidth().GetFloat(), &twips);
    return PssTwipsToPixels(twips, true);
  };
  const LONG w1 = widthOf(1), w2 = widthOf(2) + widthOf(3) + widthOf(4);
  RECT bar{5 + w1 + 2, 2, 5 + w1 + w2 - 2, 14};
  EXPECT_GT(Count(image, list->GetSafeHwnd(), bar, qRgb(0, 0, 0)), 15) << "the bar's text";
  EXPECT_GT(Count(image, list->GetSafeHwnd(), bar, qRgb(192, 192, 192)), 100) << "the bar's face";
  char buf[32];
  LONG production = -1, spare = -1;
  for (LONG r = 2; r <= list->GetRowCount() + 1; ++r) {
    const std::string name = list->GetCellText(r, 1, buf, sizeof buf);
    if (name == "production") production = r;
    if (name == "spare") spare = r;
  }
  ASSERT_GT(production, 0);
  ASSERT_GT(spare, 0);
  EXPECT_EQ(std::string(list->GetCellText(production, 2, buf, sizeof buf)), "X");
  const HWND ctl = list->m_pSheetCtl->m_hWnd;
  auto cellDark = [&](LONG row, LONG col) {
    LONG x = 0;
    for (LONG c = 1; c < col; ++c) x += widthOf(c);
    const QPoint a = At(ctl, POINT{x + 2, (row - 1) * 16 + 2}), b = At(ctl, POINT{x + widthOf(col) - 2, row * 16 - 2});
    return qttest::DarkPixels(image, QRect(a, b));
  };
  for (LONG col = 2; col <= 4; ++col) {
    SCOPED_TRACE(col);
    EXPECT_GT(cellDark(production, col), 3) << "an X";
    EXPECT_EQ(cellDark(spare, col), 0) << "no X";
  }
  ASSERT_TRUE(win::qt::CurrentQtHost()->Grab(Frame()->GetSafeHwnd()).save("korvel_community.png"));
}

}  // namespace
