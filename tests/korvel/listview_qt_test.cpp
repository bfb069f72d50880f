// The switch list under the Qt host offscreen, in a frame of the test's
// own, filled from a configuration and a statistics block with a test
// document: printed to the PDF printer and read back with pdftotext
// (company, date, device, time, title, page number, the 24 labels, no
// symbols), the community list's print without a device line, and known
// pixels of the frame's image (the caption bar, a clicked row in dark grey
// with white text, the symbols of ports 3 and 19, port 3's inverted when
// selected); the image is saved as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "include/glyfset.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/input.h"
#include "tests/korvel/listtest.h"
#include "tests/platform/qt/qttest.h"

namespace {

using namespace listtest;

std::string PdfText(const std::string& file) {
  std::string text;
  FILE* p = popen(("pdftotext -layout '" + file + "' -").c_str(), "r");
  if (!p) return text;
  char buf[512];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << "pdftotext read " << file;
  return text;
}

class ListQtTest : public psstest::SheetFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
  void SetUp() override {
    psstest::SheetFixture::SetUp();
    host_ = win::qt::CurrentQtHost();
    ASSERT_NE(host_, nullptr);
    glyfset::RegisterGlyfsetModule();
    win::StringTable strings = korvel::UtilStrings();
    strings.merge(korvel::SheetStrings());
    strings.merge(korvel::ListStrings());
    instance_ = win::RegisterProgram("KORVEL", strings);
    app_.m_hInstance = instance_;
    korvel::RegisterListMenu(instance_);
    vRegisterSheetEvents();
    vRegisterSheetForm(instance_);
    suite_.WriteCorvanIni("[Registration]\nCompany Name=Corvan Networks\n");
    for (int p = 1; p <= 24; ++p)
      doc.Add("127.0.0.11", 1, p, p == 3 ? PortInfo{"core-sw", "10.0.0.3", "Ethernet Switch", 1} : PortInfo{});
    auto* document = new CTestDoc;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CSwitchListView);
    context.m_pCurrentDoc = document;
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Lanvigil", WS_OVERLAPPEDWINDOW, CRect(20, 20, 720, 620), nullptr, nullptr, 0,
                               &context));
    app_.m_pMainWnd = frame_;
    frame_->InitialUpdateFrame(document, TRUE);
    view_ = dynamic_cast<CPortListView*>(CWnd::FromHandlePermanent(::GetDlgItem(frame_->m_hWnd, AFX_IDW_PANE_FIRST)));
    ASSERT_NE(view_, nullptr);
    view_->SetDocLink(&doc);
    view_->SetUpSheet();
    view_->UpdateCaption();
    CRect client;
    view_->GetClientRect(&client);
    view_->SendMessage(WM_SIZE, 0, MAKELPARAM(client.Width(), client.Height()));
    std::vector<BlockRow> cfg, stats;
    for (int p = 24; p >= 1; --p) {
      cfg.push_back(Cfg(1, p, "100"));
      stats.push_back(Stat(1, p, 1.25f, 0));
    }
    Block c("127.0.0.11", cfg), s("127.0.0.11", stats);
    ASSERT_EQ(view_->OnConfigBlock(c.handle()), 1);
    ASSERT_EQ(view_->OnStatsBlock(s.handle()), 1);
    frame_->ShowWindow(SW_SHOW);
    qttest::Settle();
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    app_.m_pMainWnd = nullptr;
    qttest::Settle();
    psstest::SheetFixture::TearDown();
  }
  HWND Control() const { return view_->m_pSheetCtl->m_hWnd; }
  // The frame's image and a point of a window (its window rectangle's
  // coordinates with `window`, else its client's) in it.
  QImage Image() {
    ::InvalidateRect(frame_->m_hWnd, nullptr, TRUE);
    ::RedrawWindow(view_->m_hWnd, nullptr, HRGN{}, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    qttest::Settle();
    return host_->WindowOf(frame_->m_hWnd)->image();
  }
  QPoint At(HWND hwnd, POINT p, bool window = false) {
    if (window) {
      RECT r;
      ::GetWindowRect(hwnd, &r);
      p.x += r.left;
      p.y += r.top;
    } else {
      ::ClientToScreen(hwnd, &p);
    }
    return QPoint(p.x, p.y) - host_->WindowOf(frame_->m_hWnd)->CanvasScreenOrigin();
  }

  win::qt::QtHost* host_ = nullptr;
  CWinApp app_{"ListQtTest"};
  CFrameWnd* frame_ = nullptr;
  CPortListView* view_ = nullptr;
  CTestPortDoc doc;
};

TEST_F(ListQtTest, PrintTableToPdfReadsBackWithPdftotext) {
  const std::string file = "korvel_list.pdf";
  std::remove(file.c_str());
  host_->SetPdfOutput(file);
  view_->PrintList();
  qttest::Settle();
  host_->SetPdfOutput("");
  const std::string text = PdfText(file);
  for (const char* s : {"Corvan Networks", "Date:", "Device: 127.0.0.11", "Time:", "Switch Port Statistics - core-sw",
                        "Port", "Util %", "core-sw", "Unconnected", "1.250"})
    EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
  for (int port = 1; port <= 24; ++port) {
    char label[16];
    std::snprintf(label, sizeof label, "S01 P%02d", port);
    EXPECT_NE(text.find(label), std::string::npos) << label;
  }
  EXPECT_TRUE(std::regex_search(text, std::regex("\n *1 *\n"))) << text;
}

class CQtCommunityList : public CCommunityListView {
  DECLARE_DYNCREATE(CQtCommunityList)
};
IMPLEMENT_DYNCREATE(CQtCommunityList, CCommunityListView)

TEST_F(ListQtTest, TheCommunityPrintHasNoDeviceLine) {
  auto* list = new CQtCommunityList;
  CCreateContext context;
  ASSERT_TRUE(list->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), frame_, 0x7777, &context));
  list->OnInitialUpdate();
  list->SetUpSheet();
  list->m_pSheet->SetRowText(1, 1, "Domain");
  list->m_pSheet->SetRowText(2, 1, "Sales");
  list->UpdateCaption();
  const std::string file = "korvel_community.pdf";
  std::remove(file.c_str());
  host_->SetPdfOutput(file);
  list->PrintList();
  qttest::Settle();
  host_->SetPdfOutput("");
  const std::string text = PdfText(file);
  EXPECT_NE(text.find("Switch Community Summary"), std::string::npos) << text;
  EXPECT_NE(text.find("Sales"), std::string::npos) << text;
  EXPECT_EQ(text.find("Device:"), std::string::npos) << text;
  list->DestroyWindow();
}

TEST_F(ListQtTest, TheCaptionBarSelectedRowAndSymbolsAtKnownPixels) {
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  QImage image = Image();
  ASSERT_FALSE(image.isNull());
  // The caption bar: grey, with the title in white over it.
  EXPECT_EQ(image.pixel(At(view_->m_hWnd, POINT{4, 3}, true)), qttest::Rgb(RGB(128, 128, 128)));
  RECT w;
  ::GetWindowRect(view_->m_hWnd, &w);
  const int width = w.right - w.left;
  int white = 0;
  for (int x = width / 2 - 80; x < width / 2 + 80; ++x)
    for (int y = 2; y < caption - 2; ++y)
      white += image.pixel(At(view_->m_hWnd, POINT{x, y}, true)) == qttest::Rgb(RGB(255, 255, 255));
  EXPECT_GT(white, 20) << "the title's text";

  // Rows are 16 pixels: row 4 (port 3) at y 48 to 64, row 20 (port 19) at
  // 304 to 320; the symbol column starts after column 1's 56 pixels.
  auto symbol = [&](const QImage& im, int row) {
    std::vector<QRgb> px;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) px.push_back(im.pixel(At(Control(), POINT{56 + x, (row - 1) * 16 + y})));
    return px;
  };
  const auto port3 = symbol(image, 4), port19 = symbol(image, 20);
  EXPECT_NE(port3, port19) << "a switch and nothing attached differ";

  const LPARAM at = MAKELPARAM(200, 4 * 16 - 8);  // row 4, the Name column
  ::SendMessage(Control(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessage(Control(), WM_LBUTTONUP, 0, at);
  qttest::Settle();
  ASSERT_EQ(view_->m_pSheet->GetSelectedRow(nullptr), 4);
  image = Image();
  ASSERT_TRUE(host_->Grab(frame_->m_hWnd).save("korvel_listview.png"));
  EXPECT_EQ(image.pixel(At(Control(), POINT{300, 4 * 16 - 3})), qttest::Rgb(RGB(0x9B, 0x9B, 0x9B)))
      << "the clicked row";
  int whiteText = 0;
  for (int x = 60 + 16; x < 200; ++x)
    for (int y = 3 * 16; y < 4 * 16; ++y) whiteText += image.pixel(At(Control(), POINT{x, y})) == qttest::Rgb(RGB(255, 255, 255));
  EXPECT_GT(whiteText, 5) << "its text in white";
  const auto selected = symbol(image, 4);
  int inverted = 0;
  for (std::size_t i = 0; i < selected.size(); ++i)
    inverted += (selected[i] & 0xFFFFFF) == ((port3[i] ^ 0xFFFFFF) & 0xFFFFFF);
  EXPECT_GT(inverted, 150) << "the selected row's symbol is inverted";
  EXPECT_EQ(symbol(image, 20), port19) << "the other rows keep theirs";
}

}  // namespace
