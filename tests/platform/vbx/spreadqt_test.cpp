// The spreadsheet control under the Qt host offscreen: a sheet with a
// frozen bold header row, a grey background and an owner-drawn column,
// painted through the Qt surface, written to a PNG and checked at known
// pixels (also after scrolling); and a sheet printed to the PDF printer,
// whose page header and footer pdftotext reads back.
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "platform/vbx/spreadexp.h"
#include "platform/vbx/spreadwnd.h"
#include "platform/win/gdi.h"
#include "platform/win/paint.h"
#include "platform/win/scrollbar.h"
#include "platform/win/syscolor.h"
#include "platform/win/window.h"
#include "tests/platform/qt/qttest.h"

namespace {

namespace sp = vbx::sp;
using qttest::Rgb;

constexpr COLORREF kGrey = 0xC0C0C0, kGrayArea = 0x808080, kOwn = RGB(0, 0, 255);
constexpr int kColPx = 64, kRowPx = 16;  // 8 column units, 12 points at 96 dpi

// Fills each owner-drawn cell with kOwn, converting the twips as the
// programs do.
struct DrawSink : vbx::EventSink {
  int draws = 0;
  void OnEvent(vbx::Control&, int, const vbx::EventDesc& d, std::span<LONG> a) override {
    if (std::string(d.name) != "DRAWITEM") return;
    HDC dc{static_cast<WORD>(a[2])};
    const int dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
    RECT r{a[3] * dx / 1440, a[4] * dy / 1440, a[5] * dx / 1440, a[6] * dy / 1440};
    HBRUSH b = CreateSolidBrush(kOwn);
    FillRect(dc, &r, b);
    DeleteObject(b);
    ++draws;
  }
};

LRESULT TopProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class SpreadQtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(qttest::InstallOffscreenHost());
    vbx::RegisterSpreadModule();
    WNDCLASS wc;
    wc.lpfnWndProc = TopProc;
    wc.hbrBackground = HBRUSH{static_cast<WORD>(COLOR_WINDOW + 1)};
    wc.lpszClassName = "SpreadQtTop";
    RegisterClass(&wc);
  }
  void SetUp() override {
    host = win::qt::CurrentQtHost();
    ASSERT_NE(host, nullptr);
    main = CreateWindow("SpreadQtTop", "Sheet", WS_OVERLAPPEDWINDOW, 40, 40, 420, 300, HWND{}, HMENU{}, HINSTANCE{},
                        nullptr);
    ASSERT_TRUE(main);
    sheet = CreateWindow("SpreadSheet", "", WS_CHILD | WS_VISIBLE, 10, 10, 360, 220, main, HMENU{1}, HINSTANCE{},
                         nullptr);
    ASSERT_TRUE(sheet);
    s = vbx::SpreadOf(sheet);
    ASSERT_NE(s, nullptr);
    s->SetEventSink(&sink);
    top = host->WindowOf(main);
    ASSERT_NE(top, nullptr);
  }
  void TearDown() override {
    if (s) s->SetEventSink(nullptr);
    if (IsWindow(main)) DestroyWindow(main);
    qttest::Settle();
  }
  void Set(WORD prop, LONG v) { ASSERT_EQ(s->SetNum(prop, v), vbx::kOk) << prop; }
  void Put(LONG col, LONG row, const char* text) {
    Set(sp::Col, col);
    Set(sp::Row, row);
    ASSERT_EQ(s->SetText(sp::Text, text), vbx::kOk);
  }
  // The sheet the way a table view sets it up: no headers of the
  // control's own, row 1 the bold frozen header, grey cells, column 3
  // owner-drawn below the header.
  void BuildSheet(LONG rows) {
    Set(sp::ReDraw, 0);
    Set(sp::DisplayColHeaders, 0);
    Set(sp::DisplayRowHeaders, 0);
    Set(sp::MaxCols, 3);
    Set(sp::MaxRows, rows);
    Set(sp::GrayAreaBackColor, static_cast<LONG>(kGrayArea));
    Set(sp::GridColor, 0);
    Set(sp::Col, -1);
    Set(sp::Row, -1);
    Set(sp::BackColor, static_cast<LONG>(kGrey));
    Set(sp::Col, 3);
    Set(sp::CellType, vbx::kCellOwnerDrawn);
    Set(sp::Row, 1);
    Set(sp::CellType, vbx::kCellStaticText);
    Set(sp::Col, -1);
    Set(sp::FontBold, 1);
    Put(1, 1, "Port");
    Put(2, 1, "Status");
    Put(3, 1, "Graph");
    for (LONG r = 2; r <= rows; ++r) {
      std::string t = r == 2 ? "Port" : "p" + std::to_string(r);
      s->SetCellText(1, r, t);
      s->SetCellText(2, r, "Up");
    }
    Set(sp::RowsFrozen, 1);
    Set(sp::ReDraw, 1);
    qttest::Settle();
  }
  QImage Shot(const char* file) {
    qttest::Settle();
    EXPECT_TRUE(host->Grab(main).save(file));
    QImage png(file);
    EXPECT_FALSE(png.isNull());
    return png;
  }
  // A client point of the sheet in the grabbed image.
  QPoint At(const QImage&, int x, int y) const {
    POINT p{x, y};
    ClientToScreen(sheet, &p);
    return top->canvas()->pos() + QPoint(p.x, p.y) - top->CanvasScreenOrigin();
  }
  int Dark(const QImage& img, RECT r) const {
    const QPoint a = At(img, r.left, r.top);
    return qttest::DarkPixels(img, QRect(a, QSize(r.right - r.left, r.bottom - r.top)));
  }

  win::qt::QtHost* host = nullptr;
  win::qt::TopWindow* top = nullptr;
  HWND main, sheet;
  vbx::SpreadSheet* s = nullptr;
  DrawSink sink;
};

TEST_F(SpreadQtTest, ASheetRendersToAPngWithItsLooks) {
  ShowWindow(main, SW_SHOW);
  BuildSheet(40);
  const QImage png = Shot("spreadqt_sheet.png");
  EXPECT_GT(sink.draws, 0);

  // Grey cells away from their text, the grid line at a column's right
  // edge, the owner-drawn column's fill, the gray area right of the cells.
  EXPECT_EQ(png.pixel(At(png, kColPx + 50, 4 * kRowPx + 4)), Rgb(kGrey));
  EXPECT_EQ(png.pixel(At(png, kColPx - 1, 4 * kRowPx + 8)), Rgb(0)) << "grid line";
  EXPECT_EQ(png.pixel(At(png, 2 * kColPx + 32, 3 * kRowPx + 8)), Rgb(kOwn));
  EXPECT_EQ(png.pixel(At(png, 2 * kColPx + 58, 8)), Rgb(kGrey)) << "the header cell is not owner-drawn";
  EXPECT_EQ(png.pixel(At(png, 3 * kColPx + 20, 50)), Rgb(kGrayArea));

  // The bold header "Port" is darker than the same text in row 2.
  const int header = Dark(png, RECT{0, 0, kColPx - 1, kRowPx - 1});
  const int plain = Dark(png, RECT{0, kRowPx, kColPx - 1, 2 * kRowPx - 1});
  EXPECT_GT(plain, 10);
  EXPECT_GT(header, plain + plain / 5) << "bold";

  // Scrolled down, the frozen header row stays as it was; row 2's place
  // shows row 5 now, the owner-drawn cells are drawn again.
  const QImage before = png;
  for (int i = 0; i < 3; ++i) SendMessage(sheet, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(s->topRow(), 5);
  const QImage after = Shot("spreadqt_scrolled.png");
  int same = 0, total = 0;
  for (int x = 0; x < 3 * kColPx; ++x)
    for (int y = 0; y < kRowPx; ++y, ++total)
      if (after.pixel(At(after, x, y)) == before.pixel(At(before, x, y))) ++same;
  EXPECT_EQ(same, total) << "the header row does not move";
  EXPECT_NE(Dark(after, RECT{0, kRowPx, kColPx - 1, 2 * kRowPx - 1}), plain) << "another text under it";
  EXPECT_EQ(after.pixel(At(after, 2 * kColPx + 32, kRowPx + 8)), Rgb(kOwn));
}

using qttest::PdfText;

TEST_F(SpreadQtTest, APrintedSheetsHeaderAndFooterReadBackFromThePdf) {
  BuildSheet(30);
  const std::string file = "spreadqt_print.pdf";
  std::remove(file.c_str());
  vbx::SetSpreadPrinter(win::qt::kPdfPrinterName);
  host->SetPdfOutput(file);
  // The settings a table view prints with.
  const std::string font1 = "/fn\"Arial\" /fz\"10\" /fb1 /fi0 /fu0 /fk0 /fs1";
  const std::string font2 = "/fn\"Arial\" /fz\"10\" /fb0 /fi0 /fu0 /fk0 /fs2";
  ASSERT_EQ(s->SetText(sp::PrintAbortMsg, "Lanvigil Printing..."), vbx::kOk);
  ASSERT_EQ(s->SetText(sp::PrintHeader, font1 + "/f1/cAcme Networks/n/lDate: 05/12/97/rDevice: 10.1.1.5/n"
                                                "/lTime: 14:03:22/cSwitch Port Statistics/r/n"),
            vbx::kOk);
  ASSERT_EQ(s->SetText(sp::PrintJobName, "Switch Port Statistics"), vbx::kOk);
  ASSERT_EQ(s->SetText(sp::PrintFooter, font2 + "/f2/cPage /p"), vbx::kOk);
  for (WORD m : {sp::PrintMarginLeft, sp::PrintMarginRight, sp::PrintMarginTop, sp::PrintMarginBottom})
    Set(m, 1440);
  Set(sp::PrintColHeaders, 1);
  Set(sp::PrintRowHeaders, 0);
  Set(sp::PrintBorder, 1);
  Set(sp::PrintGrid, 1);
  Set(sp::PrintPageEnd, 1);
  Set(sp::PrintPageStart, 1);
  Set(sp::PrintUseDataMax, 0);
  Set(sp::PrintType, 0);
  const int draws = sink.draws;
  ASSERT_EQ(s->DoAction(vbx::sa::PrintSheet), vbx::kOk);
  vbx::SetSpreadPrinter("");
  EXPECT_GT(sink.draws, draws) << "owner-drawn cells are drawn on the page too";

  const std::string text = PdfText(file);
  const std::size_t company = text.find("Acme Networks"), date = text.find("Date: 05/12/97"),
                    device = text.find("Device: 10.1.1.5"), time = text.find("Time: 14:03:22"),
                    title = text.find("Switch Port Statistics"), cells = text.find("p29"),
                    footer = text.find("Page 1");
  for (std::size_t at : {company, date, device, time, title, cells, footer}) ASSERT_NE(at, std::string::npos) << text;
  EXPECT_LT(company, date);
  EXPECT_LT(date, device) << "one line: date at the left, device at the right";
  EXPECT_EQ(text.find('\n', date), text.find('\n', device));
  EXPECT_LT(device, time);
  EXPECT_LT(time, title);
  EXPECT_LT(title, cells);
  EXPECT_LT(cells, footer);
  EXPECT_EQ(text.find("Page 2"), std::string::npos) << "30 rows fit one page";
}

}  // namespace
