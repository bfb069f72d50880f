// DRELMAX's main window on the q7 hub under the Qt host offscreen, its lists
// filled from a small fixture: the window written as a PNG and read back at
// known pixels: both lists' caption strips dark grey with white text, the
// tool bar's images on their buttons and none on a separator; the title.
#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drelmax/mainfrm.h"
#include "drelmax/seclist.h"
#include "drelmax/sectable.h"
#include "include/plenor.h"
#include "include/varkel.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/ipc.h"
#include "platform/win/wndpos.h"
#include "tests/drelmax/drelmaxtest.h"
#include "tests/platform/qt/qttest.h"

namespace {

// Both loops run to and including right() and bottom(), because a QRect's last row is top + height
// - 1. Coordinates outside the image are skipped, so a rectangle partly off the picture gives a
// lower count and no invalid read. The mask drops alpha, and the remaining RGB must match exactly:
// a blended edge pixel counts for neither colour.
int PixelsOf(const QImage& image, const QRect& r, QRgb color) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++n;
  return n;
}

class MainFrameQt : public drelmaxtest::DrelmaxTest {
 protected:
  // Runs once, ahead of the fixture's own SetUp, so the host is in place before a test creates
  // windows.
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
};

TEST_F(MainFrameQt, CaptionStripsTitleAndToolBar) {
  const char* port = std::getenv("CORVAN_SIM_PORT");
  ASSERT_NE(port, nullptr) << "run this test through CTest";
  suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") + port + "\n");
  unsetenv("XDG_RUNTIME_DIR");
  std::string error;
  ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
  {
    // The block destroys db before InitInstance starts the program on the same device.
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
  // Null both when no main window was left and when it is of another class, so the next check
  // covers either.
  auto* frame = dynamic_cast<CMainFrame*>(app_->m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->m_pSecureList, nullptr);

  // Two entries and their nodes.
  std::vector<BYTE> entries(2 * secentry::kSize), nodes(2 * nodeentry::kSize);
  // Writes record i at byte offset i * kSize; fields not set here stay zero from the vector's
  // construction.
  auto entry = [&](int i, WORD slot, WORD port_no, const char* loc) {
    BYTE* e = entries.data() + i * secentry::kSize;
    le::put(e, secentry::nSlot, slot);
    le::put(e, secentry::nPort, port_no);
    le::put_text(e, secentry::szLocString, loc);
    le::put_text(e, secentry::szMACAddr, "00A0C9000003");
    le::put_text(e, secentry::szSecureType, "Single MAC");
  };
  entry(0, 2, 0, "Slot 2");
  entry(1, 2, 3, "Slot 2 Port 3");
  for (int i = 0; i < 2; ++i) {
    // Both nodes carry slot 2 and port 3, the pair of entry 1, and differ only in their MAC
    // address.
    BYTE* n = nodes.data() + i * nodeentry::kSize;
    le::put(n, nodeentry::nSlot, 2);
    le::put(n, nodeentry::nPort, 3);
    le::put_text(n, nodeentry::szMACAddr, i ? "080009000002" : "080009000001");
    le::put_text(n, nodeentry::szAccessType, "Allowed");
  }
  // The counts are records, not bytes.
  frame->m_pSecureList->SetTables(entries.data(), 2, nodes.data(), 2);
  frame->m_pSecureList->FillEntries();

  frame->ShowWindow(SW_SHOWNORMAL);
  frame->RecalcLayout();
  qttest::Settle();
  CString title;
  frame->GetWindowText(title);
  // The title carries the address, although the device was stored under the name "hub21".
  EXPECT_STREQ(title, "Kestralis - 127.0.0.21");

  win::qt::QtHost* host = win::qt::CurrentQtHost();
  win::qt::TopWindow* top = host->WindowOf(frame->GetSafeHwnd());
  ASSERT_NE(top, nullptr);
  const std::string file = suite_.dir() + "/drelmax.png";
  ASSERT_TRUE(win::qt::WriteWindowPng(frame->GetSafeHwnd(), file));
  const QImage png(QString::fromStdString(file));
  ASSERT_FALSE(png.isNull());
  const QPoint canvas = top->canvas()->pos();
  // Maps a child's client rectangle to PNG pixels: client to screen, minus the canvas's screen
  // origin, plus the canvas's place in the top window. For example, screen (110, 90) with the
  // canvas origin at (100, 70) and the canvas at (0, 20) gives (10, 40).
  auto in_png = [&](CWnd& child, const RECT& r) {
    CPoint a(r.left, r.top);
    child.ClientToScreen(&a);
    const QPoint p = QPoint(a.x, a.y) - top->CanvasScreenOrigin() + canvas;
    return QRect(p, QSize(r.right - r.left, r.bottom - r.top));
  };

  // The caption strips: dark grey, and white text inside.
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  // The casts give the braced list a single element type.
  for (CSpreadFormView* v : {static_cast<CSpreadFormView*>(frame->m_pSecureList),
                             static_cast<CSpreadFormView*>(frame->m_pNodeList)}) {
    RECT client{};
    v->GetClientRect(&client);
    // The inset of 2 keeps the strip's edges out of the count. A client 300 wide with a caption of
    // 19 would give 296 by 15, an area of 4440, of which more than 2220 must be grey.
    const QRect strip = in_png(*v, RECT{2, 2, client.right - 2, caption - 2});
    const int area = strip.width() * strip.height();
    const int grey = PixelsOf(png, strip, qRgb(128, 128, 128));
    const int white = PixelsOf(png, strip, qRgb(255, 255, 255));
    EXPECT_GT(grey, area / 2) << "dark grey strip";
    EXPECT_GT(white, 20) << "white title text";
  }
  CString node_title;
  frame->m_pNodeList->GetTitle(node_title);
  // Entry 1 was filled after entry 0, so the node list is titled with its location and not with
  // "Slot 2".
  EXPECT_STREQ(node_title, "Slot 2 Port 3 Node Access List") << "the last entry filled";

  // Index 5 is listed twice, red expected and green not, which shows that a neighbour's image does
  // not leak into the measured rectangle.
  struct Button {
    int index;
    QRgb color;
    bool has;
  } buttons[] = {
      {0, qRgb(0, 0, 160), true},    // Wizard Add
      {2, qRgb(0, 128, 0), true},    // Add Entry: the green plus
      {5, qRgb(192, 0, 0), true},    // Delete: the red cross
      {10, qRgb(0, 128, 0), true},   // Validate: the check mark
      {1, qRgb(0, 0, 160), false},   // a separator
      {5, qRgb(0, 128, 0), false},   // no green on Delete
  };
  for (const Button& b : buttons) {
    RECT r{};
    // Takes a position in the bar, where separators count too, and not a command ID.
    frame->m_wndToolBar.GetItemRect(b.index, &r);
    const int n = PixelsOf(png, in_png(frame->m_wndToolBar, r), b.color);
    EXPECT_EQ(n > 0, b.has) << "button " << b.index << ": " << n << " pixels";
  }
  frame->SendMessage(WM_CLOSE);
  qttest::Settle();
  // The closed frame must not stay reachable through the application object.
  app_->m_pMainWnd = nullptr;
  win::ipc::Stop();
}

}  // namespace
