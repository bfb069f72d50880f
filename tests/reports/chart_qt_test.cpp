// The chart pane under the Qt host offscreen: one screenshot per chart kind
// checked at pixels (the pie's sectors along a circle, the bars' heights,
// the line's points, the paper colour), the chart filling the pane after a
// resize, and printing to the PDF printer read back with pdftotext and
// pdftoppm: the two header lines and where the chart lies on the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "include/corvan.h"
#include "platform/afx/afxres.h"
#include "platform/afx/create.h"
#include "platform/afx/dc.h"
#include "platform/afx/frame.h"
#include "platform/afx/olestart.h"
#include "platform/afx/preview.h"
#include "platform/afx/printinfo.h"
#include "platform/charts/chartctl.h"
#include "platform/charts/chartdata.h"
#include "platform/qt/qthost.h"
#include "platform/win/message.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"
#include "reports/reprapp.h"
#include "reports/reprdoc.h"
#include "reports/reprobj.h"
#include "reports/reprview.h"
#include "tests/common/tempsuite.h"
#include "tests/platform/qt/qttest.h"

namespace {

using reports::CReprView;

// The chart view as the program has it, printing on the application's
// printer without the dialog (which would wait for a person).
class CDirectReprView : public CReprView {
  DECLARE_DYNCREATE(CDirectReprView)

 public:
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    info->m_bDirect = TRUE;
    return CReprView::OnPreparePrinting(info);
  }
};
IMPLEMENT_DYNCREATE(CDirectReprView, CReprView)

// Row data 9, 9, 5, 1; line data: item i at value v_i * k for k = 0, 1, 2, a
// minute apart.
int Fill(int kind, BYTE* b) {
  using namespace chartdata;
  static const float values[4] = {9, 9, 5, 1};
  static const char* const names[4] = {"In Octets", "Out Octets", "In Errors", "Out Errors"};
  le::put(b, kCount, DWORD{4});
  le::put(b, kKind, kind == reports::kChartLine ? kKindLine : kKindRow);
  le::put_text(b, kText, "12/24/26 10:00:00");
  for (std::size_t i = 0; i < 4; ++i) {
    PutFloat(b, ItemField(i, kItemValue), values[i]);
    le::put_text(b, ItemField(i, kItemName), names[i]);
    if (kind != reports::kChartLine) continue;
    const HGLOBAL h = hAllocMem(CVM_SHARE, 3 * kPointSize, __FILE__, __LINE__);
    if (!h) return reports::kDataNoMem;
    auto* p = static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__));
    for (std::size_t k = 0; k < 3; ++k) {
      le::put(p, PointField(k, kPointTime), static_cast<DWORD>(1700000000 + 60 * k));
      PutFloat(p, PointField(k, kPointValue), values[i] * static_cast<float>(k));
    }
    vUnlockMem(h, __FILE__, __LINE__);
    le::put(b, ItemField(i, kItemPoints), h.raw());
  }
  le::put(b, kPointCount, DWORD{3});
  return reports::kDataOk;
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class ChartQtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("reports-chartqt-XXXXXX"));
    host_ = win::qt::CurrentQtHost();
    ASSERT_NE(host_, nullptr);
    for (const win::PrinterInfo& p : host_->Printers())
      if (p.name == win::qt::kPdfPrinterName) app_.m_printer = p;
    ASSERT_TRUE(app_.m_printer);
    std::strcpy(app_.m_szAddrText, "127.0.0.11");
    std::strcpy(app_.m_szDocTitle, "Untitled");
    ASSERT_TRUE(AfxOleStartup());
    doc_ = new reports::CReprDoc;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CDirectReprView);
    context.m_pCurrentDoc = doc_;
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Reports", WS_OVERLAPPEDWINDOW, CRect(20, 20, 1060, 460), nullptr, nullptr, 0,
                               &context));
    view_ = dynamic_cast<CReprView*>(CWnd::FromHandlePermanent(::GetDlgItem(frame_->m_hWnd, AFX_IDW_PANE_FIRST)));
    ASSERT_NE(view_, nullptr);
    ASSERT_TRUE(doc_->OnNewDocument());
    view_->m_chartSource = Fill;
    frame_->SetActiveView(view_);
    app_.m_pMainWnd = frame_;
    frame_->ShowWindow(SW_SHOW);
    qttest::Settle();
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    app_.m_pMainWnd = nullptr;
    qttest::Settle();
    // The main window's end posted WM_QUIT, on which the program's loop
    // would end; none runs here, so the test takes it (left pending, it
    // would end the next test's first modal loop, the print job's, at once).
    MSG quit;
    PeekMessage(&quit, HWND{}, WM_QUIT, WM_QUIT, PM_REMOVE);
    AfxOleShutdown();
    EXPECT_EQ(charts::LiveChartControls(), 0u);
  }

  // The frame's image and a client point of the view on it.
  QImage Shot(const char* file) {
    ::InvalidateRect(view_->m_hWnd, nullptr, TRUE);
    qttest::Settle();
    QImage image = host_->Grab(frame_->m_hWnd);
    image.save(file);
    return image;
  }
  QPoint At(POINT client) const {
    ::ClientToScreen(view_->m_hWnd, &client);
    return QPoint(client.x, client.y) - host_->WindowOf(frame_->m_hWnd)->CanvasScreenOrigin();
  }
  // Where the control lays its chart out in the pane (client pixels), and
  // the texts it draws there (the calls, in client pixels) when asked.
  charts::ChartLayout Layout(std::vector<win::Call>* texts = nullptr) {
    CRect r = doc_->Objects().front()->m_position;
    view_->DocToClient(r);
    CClientDC dc(view_);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, r.right + 1, r.bottom + 1);
    CBitmap* old = mem.SelectObject(&bitmap);
    const charts::ChartLayout layout = charts::DrawChart(mem.GetSafeHdc(), r, *charts::ChartModelOf(doc_->m_pControlUnk));
    if (texts)
      for (const win::Call* c : win::BitmapRecording(bitmap)->OfKind(win::CallKind::kText)) texts->push_back(*c);
    mem.SelectObject(old);
    return layout;
  }
  // Pixels of the text colour (black) inside a client rectangle of the view.
  int Ink(const QImage& image, const RECT& client) const {
    const QPoint a = At(POINT{client.left, client.top});
    int n = 0;
    for (int y = 0; y < client.bottom - client.top; ++y)
      for (int x = 0; x < client.right - client.left; ++x)
        if (image.rect().contains(a + QPoint(x, y)) && qGray(image.pixel(a + QPoint(x, y))) < 64) ++n;
    return n;
  }
  bool Near(const QImage& image, POINT client, COLORREF colour, int reach = 1) const {
    const QPoint c = At(client);
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx)
        if (image.pixel(c + QPoint(dx, dy)) == qttest::Rgb(colour)) return true;
    return false;
  }
  void CheckPie(const char* file) {
    view_->OnGraphPie();
    ASSERT_EQ(doc_->Objects().size(), 1u);
    const QImage image = Shot(file);
    const charts::ChartLayout layout = Layout();
    const double cx = (layout.plot.left + layout.plot.right) / 2.0, cy = (layout.plot.top + layout.plot.bottom) / 2.0;
    const double radius = (layout.plot.right - layout.plot.left) / 2.0 * 0.6;
    // 135, 135, 75 and 15 degrees clockwise from 12 o'clock: sampled along
    // a circle every 5 degrees, away from the edges.
    const double edges[5] = {0, 135, 270, 345, 360};
    for (int item = 0; item < 4; ++item) {
      for (double a = edges[item] + 3; a <= edges[item + 1] - 3; a += 5) {
        const double rad = a * M_PI / 180;
        const POINT p{static_cast<LONG>(std::lround(cx + radius * std::sin(rad))),
                      static_cast<LONG>(std::lround(cy - radius * std::cos(rad)))};
        EXPECT_EQ(image.pixel(At(p)), qttest::Rgb(charts::kPalette[item])) << "item " << item << " at " << a;
      }
    }
    CRect client;
    view_->GetClientRect(&client);
    EXPECT_EQ(image.pixel(At(POINT{4, client.bottom - 4})), qttest::Rgb(0xC0C0C0));
  }

  corvan::test::TempSuite suite_;
  win::qt::QtHost* host_ = nullptr;
  reports::CReprApp app_;
  reports::CReprDoc* doc_ = nullptr;
  CFrameWnd* frame_ = nullptr;
  CReprView* view_ = nullptr;
};

TEST_F(ChartQtTest, PieSectorsInPaletteOrderClockwiseFromTwelve) { CheckPie("reports_pie.png"); }

TEST_F(ChartQtTest, BarTopsInTheRatioOfTheirValues) {
  view_->OnGraphBar();
  ASSERT_EQ(doc_->Objects().size(), 1u);
  const QImage image = Shot("reports_bar.png");
  const charts::ChartLayout layout = Layout();
  ASSERT_EQ(layout.bars.size(), 4u);
  // Each bar's height found at pixels: up its middle from the zero line
  // while the pixels are the bar's colour.
  auto height = [&](int item) {
    const RECT& b = layout.bars[static_cast<std::size_t>(item)];
    const LONG x = (b.left + b.right) / 2;
    int h = 0;
    while (image.pixel(At(POINT{x, layout.zero_y - 2 - h})) == qttest::Rgb(charts::kPalette[item])) ++h;
    return h + 2;
  };
  const int nine = height(0), five = height(2);
  ASSERT_GT(nine, 20);
  EXPECT_NEAR(nine * 5.0 / 9.0, five, 1.0) << nine << " " << five;
  EXPECT_NEAR(height(1), nine, 1.0);
}

TEST_F(ChartQtTest, LinePointsOnTheirSeriesColour) {
  view_->OnGraphLine();
  ASSERT_EQ(doc_->Objects().size(), 1u);
  const QImage image = Shot("reports_line.png");
  const charts::ChartLayout layout = Layout();
  const RECT& plot = layout.plot;
  // y from 0 to the highest value, 18; time from the first to the last point.
  auto point = [&](double t, double v) {
    return POINT{static_cast<LONG>(std::lround(plot.left + (plot.right - plot.left) * t)),
                 static_cast<LONG>(std::lround(layout.zero_y - (layout.zero_y - plot.top) * v / 18.0))};
  };
  EXPECT_TRUE(Near(image, point(0.5, 5), charts::kPalette[2])) << "In Errors at its middle point";
  EXPECT_TRUE(Near(image, point(0.75, 7.5), charts::kPalette[2])) << "In Errors between its points";
  EXPECT_TRUE(Near(image, point(0.5, 1), charts::kPalette[3])) << "Out Errors";
  EXPECT_TRUE(Near(image, point(0.5, 9), charts::kPalette[1])) << "Out Octets over In Octets";
}

// The pane draws its chart into a memory bitmap first: every text the chart
// draws (the caption and date, the legend's names and values, the value axis,
// the bars' names, the times) shows on the screen inside the box it measured.
TEST_F(ChartQtTest, EveryChartShowsItsTextsOnTheScreen) {
  struct Case {
    const char* kind;
    void (CReprView::*command)();
    std::vector<std::string> must;  // texts the chart must draw
  } cases[] = {
      {"pie", &CReprView::OnGraphPie, {"In Octets: 9", "Out Errors: 1"}},
      {"bar", &CReprView::OnGraphBar, {"In Octets", "Out Errors", "0"}},
      {"line", &CReprView::OnGraphLine, {"Graph", "In Errors", "0"}},
  };
  for (const Case& c : cases) {
    (view_->*c.command)();
    ASSERT_EQ(doc_->Objects().size(), 1u) << c.kind;
    const QImage image = Shot((std::string("reports_text_") + c.kind + ".png").c_str());
    std::vector<win::Call> texts;
    Layout(&texts);
    for (const std::string& want : c.must) {
      EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const win::Call& t) { return t.text == want; }))
          << c.kind << " draws \"" << want << "\"";
    }
    ASSERT_GE(texts.size(), 4u) << c.kind;
    for (const win::Call& t : texts) {
      EXPECT_GT(Ink(image, t.rect), 5) << c.kind << ": \"" << t.text << "\" is not on the screen";
    }
  }
}

TEST_F(ChartQtTest, AfterAResizeThePieStillFillsThePane) {
  frame_->SetWindowPos(nullptr, 0, 0, 700, 380, SWP_NOZORDER | SWP_NOMOVE);
  qttest::Settle();
  CheckPie("reports_pie_small.png");
  frame_->SetWindowPos(nullptr, 0, 0, 1100, 520, SWP_NOZORDER | SWP_NOMOVE);
  qttest::Settle();
  CRect client;
  view_->GetClientRect(&client);
  CRect obj = doc_->Objects().front()->m_position;
  view_->DocToClient(obj);
  EXPECT_EQ(obj, client);
}

// ---- Printing ----------------------------------------------------------------------

struct Page {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool Grey(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return rgb[i] == 0xC0 && rgb[i + 1] == 0xC0 && rgb[i + 2] == 0xC0;
  }
};

Page ReadPpm(const std::string& file) {
  Page page;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> page.width >> page.height >> max;
  in.get();
  page.rgb.resize(static_cast<std::size_t>(page.width) * page.height * 3);
  in.read(reinterpret_cast<char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
  return page;
}

class ChartPrintTest : public ChartQtTest {
 protected:
  std::string Print(const std::string& name) {
    const std::string pdf = name + ".pdf";
    std::remove(pdf.c_str());
    host_->SetPdfOutput(pdf);
    frame_->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    qttest::Settle();
    host_->SetPdfOutput("");
    return pdf;
  }
};

TEST_F(ChartPrintTest, TheHeaderLinesReadBackFromThePdf) {
  struct Case {
    const char* ini;
    const char* company;
  };
  for (const Case& c : {Case{"[Registration]\nCompany Name=Harbour Freight Lines\n", "Harbour Freight Lines"},
                        Case{"[Registration]\n", nullptr}}) {
    suite_.WriteCorvanIni(c.ini);
    view_->OnGraphPie();
    const std::string pdf = Print("reports_header");
    const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
    ASSERT_FALSE(text.empty()) << pdf;
    const std::regex second(R"((\d\d)/(\d\d)/(\d\d),(\d\d):(\d\d):(\d\d)\s+127\.0\.0\.11)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, second)) << text;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    EXPECT_EQ(std::stoi(m[3]), tm.tm_year % 100) << "the year's last two digits";
    EXPECT_EQ(std::stoi(m[1]), tm.tm_mon + 1);
    const std::size_t first_line = text.find_first_not_of(" \n");
    if (c.company) {
      EXPECT_EQ(text.find(c.company), first_line) << text;
      EXPECT_LT(text.find(c.company), static_cast<std::size_t>(m.position(0)));
    } else {
      EXPECT_EQ(static_cast<std::size_t>(m.position(0)), first_line) << "the second line alone" << text;
    }
  }
}

TEST_F(ChartPrintTest, TheChartLiesThreeQuartersWideUnderTheHeaderAndPrintsTheSameTwice) {
  view_->OnGraphBar();
  ASSERT_EQ(doc_->Objects().size(), 1u);
  CRect before = doc_->Objects().front()->m_position;
  std::vector<Page> pages;
  for (int round = 0; round < 2; ++round) {
    const std::string pdf = Print("reports_print" + std::to_string(round));
    const std::string base = "reports_print" + std::to_string(round);
    std::remove((base + ".ppm").c_str());
    Shell("pdftoppm -r 50 -singlefile '" + pdf + "' " + base);
    pages.push_back(ReadPpm(base + ".ppm"));
    ASSERT_GT(pages.back().width, 0);
    // The pane shows the chart again, over the whole pane.
    ASSERT_EQ(doc_->Objects().size(), 1u);
    EXPECT_EQ(doc_->Objects().front()->m_position, before);
  }
  const Page& p = pages[0];
  // The chart's grey back: its bounding box on the page, from the rows and
  // columns mostly grey (anti-aliased header text may hold a grey pixel).
  int left = p.width, right = -1, top = p.height, bottom = -1;
  for (int y = 0; y < p.height; ++y) {
    int count = 0, first = -1, last = -1;
    for (int x = 0; x < p.width; ++x)
      if (p.Grey(x, y)) {
        ++count;
        if (first < 0) first = x;
        last = x;
      }
    if (count < p.width / 4) continue;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  const CSize page = doc_->GetSize();  // 1/100 inch
  EXPECT_NEAR(left, page.cx / 8 * 50 / 100.0, 2);
  EXPECT_NEAR(right + 1, (page.cx / 8 + page.cx * 3 / 4) * 50 / 100.0, 2);
  EXPECT_NEAR(top, (page.cy / 8 + 25) * 50 / 100.0, 2);
  EXPECT_NEAR(bottom + 1 - top, page.cx / 2 * 50 / 100.0, 2);
  // Below the header (whose clock may have moved) the two pages agree.
  const std::size_t from = static_cast<std::size_t>(top) * p.width * 3;
  ASSERT_EQ(pages[1].rgb.size(), p.rgb.size());
  EXPECT_TRUE(std::equal(p.rgb.begin() + static_cast<std::ptrdiff_t>(from), p.rgb.end(),
                         pages[1].rgb.begin() + static_cast<std::ptrdiff_t>(from)));
}

TEST_F(ChartPrintTest, PreviewShowsThePage) {
  view_->OnGraphPie();
  frame_->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
  CPreviewView* preview = CPreviewView::FromFrame(frame_);
  ASSERT_NE(preview, nullptr);
  ::InvalidateRect(preview->m_hWnd, nullptr, TRUE);
  qttest::Settle();
  const QImage image = host_->Grab(frame_->m_hWnd);
  image.save("reports_preview.png");
  const CRect page = preview->PageRect(0);
  POINT mid{page.left + page.Width() / 2, page.top + page.Height() * 3 / 10};
  ::ClientToScreen(preview->m_hWnd, &mid);
  const QPoint at = QPoint(mid.x, mid.y) - host_->WindowOf(frame_->m_hWnd)->CanvasScreenOrigin();
  EXPECT_NE(image.pixel(at), qttest::Rgb(RGB(255, 255, 255))) << "the chart on the page";
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
  qttest::Settle();
}

// The preview stands in place of the panes and bars: when the whole frame
// paints again, the page and the preview's buttons stay on top; Esc (the
// frame's accelerator for ending in-place activation) reaches the preview
// and closes it, and the panes come back.
TEST_F(ChartPrintTest, PreviewStandsInPlaceOfThePanesUntilEscape) {
  view_->OnGraphPie();
  frame_->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
  CPreviewView* preview = CPreviewView::FromFrame(frame_);
  ASSERT_NE(preview, nullptr);
  ::RedrawWindow(frame_->m_hWnd, nullptr, HRGN{}, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  qttest::Settle();
  const QImage image = host_->Grab(frame_->m_hWnd);
  image.save("reports_preview_repainted.png");
  auto on_image = [&](HWND w, POINT p) {
    ::ClientToScreen(w, &p);
    return QPoint(p.x, p.y) - host_->WindowOf(frame_->m_hWnd)->CanvasScreenOrigin() +
           host_->WindowOf(frame_->m_hWnd)->canvas()->pos();
  };
  const CRect page = preview->PageRect(0);
  EXPECT_EQ(image.pixel(on_image(preview->m_hWnd, POINT{page.left + 4, page.bottom - 4})), qttest::Rgb(RGB(255, 255, 255)))
      << "the page's paper at its bottom corner";
  HWND close = ::GetDlgItem(preview->m_hWnd, AFX_ID_PREVIEW_CLOSE);
  ASSERT_TRUE(close);
  RECT r;
  ::GetClientRect(close, &r);
  ::MapWindowPoints(close, preview->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_GT(qttest::DarkPixels(image, QRect(on_image(preview->m_hWnd, POINT{r.left + 3, r.top + 3}),
                                            QSize(r.right - r.left - 6, r.bottom - r.top - 6))),
            20)
      << "the Close button's text";
  EXPECT_FALSE(::IsWindowVisible(view_->m_hWnd));

  // The frame's keys as the program's: Esc ends in-place activation there.
  const ACCEL keys[] = {{FVIRTKEY, VK_ESCAPE, 32768}};
  HACCEL accel = ::CreateAcceleratorTable(keys, 1);
  frame_->m_hAccelTable = accel;
  ::SetFocus(preview->m_hWnd);
  win::KeyInput(VK_ESCAPE, true);
  win::KeyInput(VK_ESCAPE, false);
  qttest::Settle();
  EXPECT_EQ(CPreviewView::FromFrame(frame_), nullptr) << "Esc closed the preview";
  frame_->m_hAccelTable = HACCEL{};
  ::DestroyAcceleratorTable(accel);
  EXPECT_TRUE(::IsWindowVisible(view_->m_hWnd));
  CheckPie("reports_after_preview.png");
}

}  // namespace
