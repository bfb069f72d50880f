// A table view under the Qt host offscreen, in a frame of the test's own:
// 24 port rows with device symbols drawn by GLYFSET. Printed to the PDF
// printer and read back with pdftotext (company, date, device, time, title,
// page number, the labels); checked at known pixels of the frame's image
// (the grey caption bar, a clicked row in dark grey, symbols that differ by
// label and the selected row's inverted); the image is saved as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "include/glyfset.h"
#include "korvel/ssform.h"
#include "platform/afx/app.h"
#include "platform/afx/create.h"
#include "platform/afx/doc.h"
#include "platform/afx/frame.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/input.h"
#include "tests/korvel/psstest.h"
#include "tests/platform/qt/qttest.h"

namespace {

class CTestDoc : public CDocument {};

int g_draws = 0;
// The symbol column: port 3 has a switch attached, the others nothing.
int DrawSymbol(WORD row, WORD col, HDC dc, const RECT* cell, WORD selRow, WORD, void*) {
  if (row == 1 || col != 2) return 0;
  ++g_draws;
  const char* label = row == 4 ? "Ethernet Switch" : "UNCNCT";
  if (row == selRow) vDrawDeviceSymbol(dc, cell, label, 51, 8, 0xC0C0C0);
  else vDrawDeviceSymbol(dc, cell, label, 204, 32, 0xC0C0C0);
  return 0;
}

class CPortTable : public CSSForm {
  DECLARE_DYNCREATE(CPortTable)

 public:
  void OnInitialUpdate() override {
    CSSForm::OnInitialUpdate();
    m_pSheet->InitSheet(12, 6);
    const std::vector<COLDESC> cols = psstest::PortColumns();
    m_pSheet->DefineColumns(6, cols.data(), SHEET_SELROW, DrawSymbol, nullptr, nullptr);
    for (int p = 1; p <= 24; ++p) {
      char row[64];
      std::snprintf(row, sizeof row, "S01 P%02d\t\t%s\t1.250\t0.000\t100", p, p == 3 ? "core-sw" : "Unconnected");
      m_pSheet->SetRowText(p + 1, 1, row);
    }
    SetCaption("Switch Port Statistics - sw1");
    // As the program's lists do: the sheet takes the view's client size.
    CRect client;
    GetClientRect(&client);
    OnSize(0, client.Width(), client.Height());
  }
  void Print() override {
    BYTE info[PRINTINFO_SIZE] = {};
    NETADDR a;
    bTextToAddr(&a, "127.0.0.11");
    std::memcpy(info + printinfo::addr.offset, a.bytes, NETADDR_SIZE);
    le::put_text(info, printinfo::szTitle, "Switch Port Statistics - sw1");
    m_pSheet->Print(info);
  }
};
IMPLEMENT_DYNCREATE(CPortTable, CSSForm)

class SsFormQtTest : public psstest::SheetFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
  void SetUp() override {
    psstest::SheetFixture::SetUp();
    host_ = win::qt::CurrentQtHost();
    ASSERT_NE(host_, nullptr);
    glyfset::RegisterGlyfsetModule();
    app_.m_hInstance = instance_;
    vRegisterSheetEvents();
    vRegisterSheetForm(instance_);
    suite_.WriteCorvanIni("[Registration]\nCompany Name=Corvan Networks\n");
    g_draws = 0;
    auto* doc = new CTestDoc;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CPortTable);
    context.m_pCurrentDoc = doc;
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Lanvigil", WS_OVERLAPPEDWINDOW, CRect(20, 20, 720, 620), nullptr, nullptr, 0,
                               &context));
    app_.m_pMainWnd = frame_;
    frame_->InitialUpdateFrame(doc, TRUE);
    view_ = dynamic_cast<CPortTable*>(CWnd::FromHandlePermanent(::GetDlgItem(frame_->m_hWnd, AFX_IDW_PANE_FIRST)));
    ASSERT_NE(view_, nullptr);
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
  CWinApp app_{"SsFormQtTest"};
  CFrameWnd* frame_ = nullptr;
  CPortTable* view_ = nullptr;
};

TEST_F(SsFormQtTest, PrintTableToPdfReadsBackWithPdftotext) {
  const std::string file = "korvel_ports.pdf";
  std::remove(file.c_str());
  host_->SetPdfOutput(file);
  g_draws = 0;
  view_->Print();
  EXPECT_EQ(g_draws, 0) << "no symbols on paper";
  qttest::Settle();
  host_->SetPdfOutput("");

  std::string text;
  FILE* p = popen(("pdftotext -layout '" + file + "' -").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << "pdftotext read " << file;
  for (const char* s : {"Corvan Networks", "Date:", "Device: 127.0.0.11", "Time:", "Switch Port Statistics - sw1",
                        "Port", "Util %", "core-sw"})
    EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
  for (int port = 1; port <= 24; ++port) {
    char label[16];
    std::snprintf(label, sizeof label, "S01 P%02d", port);
    EXPECT_NE(text.find(label), std::string::npos) << label;
  }
  // The footer's page number stands alone on its line.
  EXPECT_TRUE(std::regex_search(text, std::regex("\n *1 *\n"))) << text;
}

TEST_F(SsFormQtTest, TheCaptionBarSelectedRowAndSymbolsAtKnownPixels) {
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
  ASSERT_TRUE(host_->Grab(frame_->m_hWnd).save("korvel_ssform.png"));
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
