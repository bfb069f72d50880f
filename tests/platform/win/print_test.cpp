// Printing: printer DCs, jobs and pages recorded by the null host, the page
// size in device units, the state reset between pages, the abort procedure,
// the 16-bit escapes, and a page header drawn in the chart view's mapping.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/gdi.h"
#include "platform/win/host.h"
#include "platform/win/surface.h"

namespace {

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ForgetPrintedDocuments();
    dc_ = CreateDC(nullptr, "Null Printer (Letter)", nullptr, nullptr);
    ASSERT_TRUE(dc_);
  }
  void TearDown() override {
    DeleteDC(dc_);
    win::ForgetPrintedDocuments();
  }
  HDC dc_;
};

TEST_F(PrintTest, PagesAreRecordedInDeviceUnits) {
  EXPECT_EQ(GetDeviceCaps(dc_, HORZRES), 2400);  // 8 inches printable at 300 dpi
  EXPECT_EQ(GetDeviceCaps(dc_, VERTRES), 3150);
  EXPECT_FALSE(Rectangle(dc_, 0, 0, 10, 10));  // no job yet: drawing goes nowhere

  DOCINFO doc;
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "Switch Port Statistics";
  const int job = StartDoc(dc_, &doc);
  ASSERT_GT(job, 0);
  EXPECT_EQ(StartDoc(dc_, &doc), SP_ERROR);  // one job at a time
  EXPECT_FALSE(Rectangle(dc_, 0, 0, 10, 10));  // not inside a page

  ASSERT_GT(StartPage(dc_), 0);
  SetMapMode(dc_, MM_LOENGLISH);
  EXPECT_TRUE(Rectangle(dc_, 100, -100, 700, -200));  // 1 to 7 inches across, 1 to 2 down
  ASSERT_GT(EndPage(dc_), 0);
  EXPECT_EQ(GetMapMode(dc_), MM_TEXT);  // the page's state is gone

  ASSERT_GT(StartPage(dc_), 0);
  RECT full{0, 0, GetDeviceCaps(dc_, HORZRES), GetDeviceCaps(dc_, VERTRES)};
  FillRect(dc_, &full, GetStockBrush(LTGRAY_BRUSH));
  ASSERT_GT(EndPage(dc_), 0);
  ASSERT_GT(EndDoc(dc_), 0);
  EXPECT_EQ(EndDoc(dc_), SP_ERROR);

  ASSERT_EQ(win::PrintedDocuments().size(), 1u);
  const win::PrintedDocument& d = win::PrintedDocuments()[0];
  EXPECT_EQ(d.job.document, "Switch Port Statistics");
  EXPECT_EQ(d.printer.name, "Null Printer (Letter)");
  EXPECT_TRUE(d.Ended());
  EXPECT_FALSE(d.Aborted());
  const auto pages = d.recording->Pages();
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].size(), 1u);
  EXPECT_EQ(pages[0][0].kind, win::CallKind::kRectangle);
  EXPECT_EQ(pages[0][0].rect.left, 300);
  EXPECT_EQ(pages[0][0].rect.top, 300);
  EXPECT_EQ(pages[0][0].rect.right, 2100);
  EXPECT_EQ(pages[0][0].rect.bottom, 600);
  ASSERT_EQ(pages[1].size(), 1u);
  EXPECT_EQ(pages[1][0].rect.right, 2400);
  EXPECT_EQ(pages[1][0].rect.bottom, 3150);
  EXPECT_EQ(pages[1][0].dc.clip.bottom, 3150);  // clipped to the printable area
  EXPECT_EQ(pages[1][0].color, RGB(192, 192, 192));
}

bool g_abort_after_first = false;
int g_abort_calls = 0;
BOOL AbortAfterFirst(HDC, int) {
  ++g_abort_calls;
  return g_abort_after_first ? FALSE : TRUE;
}

TEST_F(PrintTest, TheAbortProcedureCancelsTheJob) {
  g_abort_calls = 0;
  g_abort_after_first = true;
  ASSERT_GT(SetAbortProc(dc_, AbortAfterFirst), 0);
  DOCINFO doc;
  doc.lpszDocName = "cancelled";
  ASSERT_GT(StartDoc(dc_, &doc), 0);
  StartPage(dc_);
  EXPECT_EQ(EndPage(dc_), SP_APPABORT);
  EXPECT_EQ(g_abort_calls, 1);
  EXPECT_EQ(StartPage(dc_), SP_ERROR);  // the job is over
  ASSERT_EQ(win::PrintedDocuments().size(), 1u);
  EXPECT_TRUE(win::PrintedDocuments()[0].Aborted());

  // AbortDoc, and deleting a DC in the middle of a job, end it as aborted.
  g_abort_after_first = false;
  ASSERT_GT(StartDoc(dc_, &doc), 0);
  EXPECT_GT(AbortDoc(dc_), 0);
  EXPECT_TRUE(win::PrintedDocuments()[1].Aborted());
  HDC other = CreateDC(nullptr, "Null Printer (A4)", nullptr, nullptr);
  ASSERT_GT(StartDoc(other, &doc), 0);
  StartPage(other);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(win::PrintedDocuments()[2].Aborted());
  EXPECT_EQ(win::PrintedDocuments()[2].printer.page_height, 3508);
}

TEST_F(PrintTest, TheSixteenBitEscapes) {
  const int code = NEWFRAME;
  EXPECT_EQ(Escape(dc_, QUERYESCSUPPORT, sizeof code, &code, nullptr), 1);
  const int unknown = 4711;
  EXPECT_EQ(Escape(dc_, QUERYESCSUPPORT, sizeof unknown, &unknown, nullptr), 0);
  POINT size{}, offset{};
  EXPECT_EQ(Escape(dc_, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
  EXPECT_EQ(Escape(dc_, GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
  EXPECT_EQ(size.x, 2550);
  EXPECT_EQ(size.y, 3300);
  EXPECT_EQ(offset.x, 75);

  // STARTDOC begins drawing at once; NEWFRAME ends a page; ENDDOC leaves out
  // the page after the last NEWFRAME when nothing was drawn on it.
  const char name[] = "Legacy";
  ASSERT_GT(Escape(dc_, STARTDOC, 6, name, nullptr), 0);
  EXPECT_TRUE(Ellipse(dc_, 0, 0, 300, 300));
  EXPECT_GT(Escape(dc_, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_TRUE(Ellipse(dc_, 0, 0, 300, 300));
  EXPECT_GT(Escape(dc_, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(Escape(dc_, ENDDOC, 0, nullptr, nullptr), 0);
  ASSERT_EQ(win::PrintedDocuments().size(), 1u);
  EXPECT_EQ(win::PrintedDocuments()[0].job.document, "Legacy");
  EXPECT_EQ(win::PrintedDocuments()[0].recording->Pages().size(), 2u);

  // Other DCs know no printer escapes.
  HDC screen = GetDC(HWND{});
  EXPECT_EQ(Escape(screen, QUERYESCSUPPORT, sizeof code, &code, nullptr), 0);
  ReleaseDC(HWND{}, screen);
}

TEST_F(PrintTest, APageHeaderInHundredthsOfAnInch) {
  // The chart view's page mapping at 300 dpi: 1/100 inch, origin at the
  // centre of the page, y up; a bold font 1/18 inch high.
  DOCINFO doc;
  doc.lpszDocName = "Chart";
  ASSERT_GT(StartDoc(dc_, &doc), 0);
  ASSERT_GT(StartPage(dc_), 0);
  const int dpi = GetDeviceCaps(dc_, LOGPIXELSY);
  const int w = GetDeviceCaps(dc_, HORZRES) * 100 / dpi;  // 800
  const int h = GetDeviceCaps(dc_, VERTRES) * 100 / dpi;  // 1050
  SetMapMode(dc_, MM_ANISOTROPIC);
  SetWindowExtEx(dc_, 100, -100, nullptr);
  SetViewportExtEx(dc_, GetDeviceCaps(dc_, LOGPIXELSX), dpi, nullptr);
  SetWindowOrgEx(dc_, -w / 2, h / 2, nullptr);
  HFONT font = CreateFont(-static_cast<int>(dpi / 18.0 + 0.5), 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET,
                          OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
  HFONT old = SelectObject(dc_, font);
  TEXTMETRIC tm;
  GetTextMetrics(dc_, &tm);
  const int line = tm.tmHeight - tm.tmInternalLeading + tm.tmExternalLeading;
  EXPECT_GT(line, 0);
  SetTextColor(dc_, RGB(0, 0, 0));
  SetBkMode(dc_, TRANSPARENT);
  SetTextAlign(dc_, TA_CENTER);
  const int left = -w / 2 + w / 8;
  const int right = left + w * 3 / 4;
  const int top = h / 2 - h / 8;
  RECT header{left, top, right, top - line};
  ExtTextOut(dc_, (left + right) / 2, top, ETO_CLIPPED, &header, "Company", 7, nullptr);
  SelectObject(dc_, old);
  DeleteObject(font);
  EndPage(dc_);
  EndDoc(dc_);

  const auto pages = win::PrintedDocuments()[0].recording->Pages();
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 1u);
  const win::Call& t = pages[0][0];
  EXPECT_EQ(t.kind, win::CallKind::kText);
  EXPECT_EQ(t.text, "Company");
  EXPECT_EQ(t.font_weight, FW_BOLD);
  EXPECT_EQ(t.font_size, 51);  // 17 hundredths of an inch at 300 dpi
  EXPECT_EQ(t.dc.clip.left, 300);  // 1 inch in from the printable edge
  EXPECT_EQ(t.dc.clip.right, 2100);
  EXPECT_EQ(t.dc.clip.top, 3 * (h / 8));
  EXPECT_LE(std::abs((t.rect.left + t.rect.right) / 2 - 1200), 1);
}

}  // namespace
