// Fonts and text: faces chosen for LOGFONTs, metrics from the real font
// files, extents, TextOut / ExtTextOut (alignment, clipping, opaque boxes,
// the current position) and DrawText's layout, read back from a recording.
#include "platform/win/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/win/font.h"
#include "platform/win/surface.h"

namespace {

HFONT MakeFont(const char* face, int height, int weight = FW_NORMAL, BYTE pitch = 0) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfPitchAndFamily = pitch;
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

// A printer DC on a page: it draws into a recording the test can read, at
// a known resolution (300 dpi), with MM_TEXT unless the test changes it.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateDC(nullptr, "Null Printer (Letter)", nullptr, nullptr);
    ASSERT_TRUE(dc_);
    DOCINFO doc;
    doc.lpszDocName = "text";
    ASSERT_GT(StartDoc(dc_, &doc), 0);
    ASSERT_GT(StartPage(dc_), 0);
    rec_ = win::PrintedDocuments().back().recording;
  }
  void TearDown() override {
    EndDoc(dc_);
    DeleteDC(dc_);
    for (HFONT f : fonts_) DeleteObject(f);
    win::ForgetPrintedDocuments();
  }
  HFONT Use(HFONT f) {
    fonts_.push_back(f);
    SelectObject(dc_, f);
    return f;
  }
  std::vector<const win::Call*> Texts() const { return rec_->OfKind(win::CallKind::kText); }
  int Width(const char* s) {
    SIZE size{};
    GetTextExtentPoint(dc_, s, static_cast<int>(std::strlen(s)), &size);
    return size.cx;
  }
  TEXTMETRIC Metrics() {
    TEXTMETRIC tm;
    GetTextMetrics(dc_, &tm);
    return tm;
  }

  HDC dc_;
  std::shared_ptr<win::Recording> rec_;
  std::vector<HFONT> fonts_;
};

// ---- Faces and metrics ----------------------------------------------------------

TEST_F(TextTest, ThePlatformsFacesMapToDejaVu) {
  struct Case {
    const char* face;
    BYTE pitch;
    const char* family;
  } cases[] = {
      {"MS Sans Serif", 0, "DejaVu Sans"},
      {"Arial", 0, "DejaVu Sans"},
      {"Helv", 0, "DejaVu Sans"},
      {"Courier", 0, "DejaVu Sans Mono"},
      {"Courier New", 0, "DejaVu Sans Mono"},
      {"Times New Roman", 0, "DejaVu Serif"},
      {"", FF_SWISS, "DejaVu Sans"},
      {"", FIXED_PITCH | FF_MODERN, "DejaVu Sans Mono"},
      {"No Such Face At All", FF_SWISS, "DejaVu Sans"},
      {"No Such Mono Face", FIXED_PITCH, "DejaVu Sans Mono"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    Use(MakeFont(c.face, -40, FW_NORMAL, c.pitch));
    char name[LF_FACESIZE];
    GetTextFace(dc_, sizeof name, name);
    EXPECT_STREQ(name, c.family);
  }
  // The file the surfaces are told to render is the real one.
  Use(MakeFont("Arial", -40));
  TextOut(dc_, 0, 0, "A", 1);
  auto f = win::font::Realize(win::font::Request{"Arial", -40, 0, 0, false, 0});
  EXPECT_NE(f->spec.file.find("DejaVuSans"), std::string::npos) << f->spec.file;
  EXPECT_EQ(Texts().back()->face, "DejaVu Sans");
  EXPECT_EQ(Texts().back()->font_size, 40);
}

TEST_F(TextTest, MetricsComeFromTheFont) {
  // A character height of 100 pixels (em 100): DejaVu Sans has an ascent of
  // 0.928 em and a descent of 0.236 em.
  Use(MakeFont("DejaVu Sans", -100));
  TEXTMETRIC tm = Metrics();
  EXPECT_NEAR(tm.tmAscent, 93, 1);
  EXPECT_NEAR(tm.tmDescent, 24, 1);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 100);
  EXPECT_GE(tm.tmExternalLeading, 0);
  EXPECT_GT(tm.tmAveCharWidth, 30);
  EXPECT_LT(tm.tmAveCharWidth, 70);
  EXPECT_GT(tm.tmMaxCharWidth, tm.tmAveCharWidth);
  EXPECT_EQ(tm.tmWeight, FW_NORMAL);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set: a variable pitch font
  EXPECT_EQ(tm.tmDigitizedAspectY, 300);

  // A positive height is the cell: ascent + descent.
  Use(MakeFont("DejaVu Sans", 100));
  tm = Metrics();
  EXPECT_NEAR(tm.tmHeight, 100, 1);
  EXPECT_GT(tm.tmInternalLeading, 0);
}

TEST_F(TextTest, ExtentsGrowWithTheTextAndBoldIsWider) {
  Use(MakeFont("Arial", -32));
  const int one = Width("a");
  EXPECT_GT(one, 0);
  EXPECT_EQ(Width("aaa"), 3 * one);  // no kerning: one advance a character
  EXPECT_LT(Width("Status"), Width("Status bar"));
  EXPECT_GT(Width("W"), Width("i"));
  const DWORD packed = GetTextExtent(dc_, "Status", 6);
  EXPECT_EQ(LOWORD(packed), Width("Status"));
  EXPECT_EQ(HIWORD(packed), Metrics().tmHeight);
  EXPECT_EQ(Width(""), 0);
  int widths[3];
  ASSERT_TRUE(GetCharWidth(dc_, 'a', 'c', widths));
  EXPECT_EQ(widths[0], one);

  const int normal = Width("Port Statistics");
  Use(MakeFont("Arial", -32, FW_BOLD));
  EXPECT_GT(Width("Port Statistics"), normal);
  EXPECT_EQ(Metrics().tmWeight, FW_BOLD);

  // Fixed pitch: every character as wide.
  Use(MakeFont("Courier", -32));
  EXPECT_EQ(Width("iii"), Width("WWW"));
  EXPECT_FALSE(Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH);
}

// Text is UTF-8: a character of several bytes measures and draws as the
// one character it is (the same as its Windows-1252 byte, where it has one),
// never as the two or three characters its bytes would be on their own.
TEST_F(TextTest, Utf8TextMeasuresAsItsCharacters) {
  Use(MakeFont("Arial", -32));
  struct Case {
    const char* utf8;
    const char* ansi;     // the same text in Windows-1252 bytes
    const char* mojibake; // its bytes each read as a character
  } cases[] = {
      {"B\xC3\xBCro", "B\xFCro", "B\xC3\x83\xC2\xBCro"},                          // Büro
      {"\xE2\x82\xAC 5", "\x80 5", "\xC3\xA2\xE2\x80\x9A\xC2\xAC 5"},              // € 5
      {"B\xC3\xBCro-\xC3\xB1-\xE2\x82\xAC", "B\xFCro-\xF1-\x80", nullptr},            // Büro-ñ-€
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Width(c.utf8), Width(c.ansi)) << c.ansi;
    if (c.mojibake) {
      EXPECT_LT(Width(c.utf8), Width(c.mojibake)) << c.ansi;
    }
  }
  // Beyond Windows-1252: the face's own glyph, one advance a character.
  const char* omega = "\xCE\xA9";
  EXPECT_GT(Width(omega), 0);
  EXPECT_EQ(Width("\xCE\xA9\xCE\xA9"), 2 * Width(omega));
  EXPECT_LT(Width(omega), Width("\xC3\x8E\xC2\xA9")) << "not as its two bytes";
  // A stray byte between valid characters is its Windows-1252 character.
  EXPECT_EQ(Width("\xC3\xBC\xFC"), 2 * Width("\xC3\xBC"));

  // Drawn: the bytes as they came, the character's advance on its first byte.
  const std::string name = "B\xC3\xBCro-\xE2\x82\xAC";
  TextOut(dc_, 10, 10, name.c_str(), static_cast<int>(name.size()));
  const win::Call& run = *Texts().back();
  EXPECT_EQ(run.text, name);
  ASSERT_EQ(run.advances.size(), name.size());
  EXPECT_GT(run.advances[1], 0);
  EXPECT_EQ(run.advances[2], 0);
  EXPECT_GT(run.advances[6], 0);
  EXPECT_EQ(run.advances[7], 0);
  EXPECT_EQ(run.advances[8], 0);
  EXPECT_EQ(run.rect.right - run.rect.left, Width(name.c_str()));
}

TEST_F(TextTest, FontHeightsFollowTheMapping) {
  // 12 points in twips is 240 units: 50 pixels at 300 dpi.
  SetMapMode(dc_, MM_TWIPS);
  Use(MakeFont("Arial", -240));
  TEXTMETRIC tm = Metrics();
  EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 240, 5);  // back in twips
  TextOut(dc_, 0, 0, "x", 1);
  EXPECT_EQ(Texts().back()->font_size, 50);

  // The bubble's font: a cell of 8 points at the device's resolution.
  SetMapMode(dc_, MM_TEXT);
  Use(MakeFont(nullptr, MulDiv(8, GetDeviceCaps(dc_, LOGPIXELSY), 72), FW_NORMAL, FF_SWISS));
  EXPECT_NEAR(Metrics().tmHeight, 33, 1);
  // Stock fonts are sized in pixels whatever the device.
  SelectObject(dc_, GetStockFont(SYSTEM_FONT));
  EXPECT_EQ(Metrics().tmHeight, 16);
  EXPECT_EQ(Metrics().tmWeight, FW_BOLD);
}

// ---- TextOut and ExtTextOut ----------------------------------------------------

TEST_F(TextTest, AlignmentPlacesTheRun) {
  Use(MakeFont("Arial", -40));
  const TEXTMETRIC tm = Metrics();
  const int w = Width("Switch");
  struct Case {
    UINT align;
    LONG left;
    LONG baseline;
  } cases[] = {
      {TA_LEFT | TA_TOP, 500, 500 + tm.tmAscent},
      {TA_RIGHT | TA_TOP, 500 - w, 500 + tm.tmAscent},
      {TA_CENTER | TA_BASELINE, 500 - w / 2, 500},
      {TA_LEFT | TA_BOTTOM, 500, 500 - tm.tmDescent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    SetTextAlign(dc_, c.align);
    TextOut(dc_, 500, 500, "Switch", 6);
    const win::Call& t = *Texts().back();
    EXPECT_EQ(t.text, "Switch");
    EXPECT_EQ(t.points[0].x, c.left);
    EXPECT_EQ(t.points[0].y, c.baseline);
    EXPECT_EQ(t.rect.right - t.rect.left, w);
  }
}

TEST_F(TextTest, UpdateCpMovesTheCurrentPosition) {
  Use(MakeFont("Arial", -40));
  SetTextAlign(dc_, TA_UPDATECP);
  MoveToEx(dc_, 100, 200, nullptr);
  TextOut(dc_, 0, 0, "ab", 2);  // x, y are not used
  TextOut(dc_, 0, 0, "cd", 2);
  const auto t = Texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0]->points[0].x, 100);
  EXPECT_EQ(t[1]->points[0].x, 100 + Width("ab"));
  POINT p{};
  GetCurrentPositionEx(dc_, &p);
  EXPECT_EQ(p.x, 100 + Width("abcd"));
  EXPECT_EQ(p.y, 200);
}

TEST_F(TextTest, BackgroundOpaqueClippedAndColours) {
  Use(MakeFont("Arial", -40));
  SetTextColor(dc_, RGB(255, 255, 255));
  SetBkColor(dc_, RGB(128, 128, 128));
  // Opaque: a box of the background colour behind the text.
  TextOut(dc_, 10, 10, "Up", 2);
  auto fills = rec_->OfKind(win::CallKind::kFillRect);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->color, RGB(128, 128, 128));
  EXPECT_EQ(fills[0]->rect.left, 10);
  EXPECT_EQ(fills[0]->rect.right, 10 + Width("Up"));
  EXPECT_EQ(fills[0]->rect.bottom - fills[0]->rect.top, Metrics().tmHeight);
  EXPECT_EQ(Texts().back()->color, RGB(255, 255, 255));

  // Transparent: none; ETO_OPAQUE still fills its rectangle, and
  // ETO_CLIPPED clips the text to it.
  SetBkMode(dc_, TRANSPARENT);
  rec_->Clear();
  RECT cell{100, 100, 130, 150};
  ExtTextOut(dc_, 100, 100, ETO_OPAQUE | ETO_CLIPPED, &cell, "Disabled", 8, nullptr);
  fills = rec_->OfKind(win::CallKind::kFillRect);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->rect.right, 130);
  const win::Call& t = *Texts().back();
  EXPECT_TRUE(t.dc.clipped);
  EXPECT_EQ(t.dc.clip.left, 100);
  EXPECT_EQ(t.dc.clip.right, 130);
  EXPECT_EQ(t.dc.clip.bottom, 150);
  EXPECT_GT(t.rect.right, 130);  // the run itself goes on; the surface clips it

  // Without ETO_CLIPPED the page's bounds are the clip.
  ExtTextOut(dc_, 100, 100, 0, &cell, "Disabled", 8, nullptr);
  EXPECT_EQ(Texts().back()->dc.clip.right, GetDeviceCaps(dc_, HORZRES));
  // An opaque fill alone (no text).
  rec_->Clear();
  ExtTextOut(dc_, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
  EXPECT_EQ(rec_->OfKind(win::CallKind::kFillRect).size(), 1u);
  EXPECT_TRUE(Texts().empty());

  // Distances given by the caller.
  const int dx[3] = {50, 50, 50};
  ExtTextOut(dc_, 0, 0, 0, nullptr, "abc", 3, dx);
  EXPECT_EQ(Texts().back()->advances, (std::vector<int>{50, 50, 50}));
}

TEST_F(TextTest, UnderlineAndStrikeOutAreDrawnAsFills) {
  LOGFONT lf;
  lf.lfHeight = -40;
  lf.lfUnderline = 1;
  lf.lfStrikeOut = 1;
  std::strcpy(lf.lfFaceName, "Arial");
  Use(CreateFontIndirect(&lf));
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, RGB(0, 0, 255));
  TextOut(dc_, 0, 0, "Port", 4);
  const auto fills = rec_->OfKind(win::CallKind::kFillRect);
  ASSERT_EQ(fills.size(), 2u);
  const LONG baseline = Texts().back()->points[0].y;
  EXPECT_GT(fills[0]->rect.top, baseline);  // under the baseline
  EXPECT_LT(fills[1]->rect.top, baseline);  // through the letters
  EXPECT_EQ(fills[0]->color, RGB(0, 0, 255));
  EXPECT_EQ(fills[0]->rect.right - fills[0]->rect.left, Width("Port"));
}

// ---- DrawText ----------------------------------------------------------------------

TEST_F(TextTest, DrawTextCalcRect) {
  Use(MakeFont("Arial", -40));
  const TEXTMETRIC tm = Metrics();
  RECT r{10, 20, 10, 20};
  EXPECT_EQ(DrawText(dc_, "Switch Port", -1, &r, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right - r.left, Width("Switch Port"));
  EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
  EXPECT_TRUE(Texts().empty());  // only measured

  RECT lines{0, 0, 1000, 0};
  EXPECT_EQ(DrawText(dc_, "one\ntwo\r\nthree", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
  EXPECT_EQ(lines.right, Width("three"));

  // With the prefix: "&&" is one &, "&x" is x.
  RECT amp{0, 0, 0, 0};
  DrawText(dc_, "&Save && Quit", -1, &amp, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(amp.right, Width("Save & Quit"));
  DrawText(dc_, "&Save && Quit", -1, &amp, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(amp.right, Width("&Save && Quit"));

  // In a mapping with y upwards the rectangle grows downwards on the page.
  SetMapMode(dc_, MM_LOENGLISH);
  RECT up{0, 0, 0, 0};
  const int h = DrawText(dc_, "x", 1, &up, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_GT(h, 0);
  EXPECT_EQ(up.bottom, -h);
}

TEST_F(TextTest, DrawTextWordBreak) {
  Use(MakeFont("Arial", -40));
  const int lh = Metrics().tmHeight;
  // Room for "one two" but not "one two three".
  const int width = Width("one two") + 2;
  RECT r{0, 0, width, 0};
  EXPECT_EQ(DrawText(dc_, "one two three", -1, &r, DT_WORDBREAK | DT_CALCRECT), 2 * lh);
  EXPECT_EQ(r.right, std::max(Width("one two"), Width("three")));  // the widest line

  RECT box{0, 0, width, 1000};
  DrawText(dc_, "one two  three", -1, &box, DT_WORDBREAK);
  auto t = Texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0]->text, "one two");  // the spaces at the break are dropped
  EXPECT_EQ(t[1]->text, "three");
  EXPECT_EQ(t[1]->rect.top - t[0]->rect.top, lh);

  // A word wider than the box stands on a line of its own.
  rec_->Clear();
  RECT narrow{0, 0, Width("a"), 1000};
  DrawText(dc_, "a Unbreakable b", -1, &narrow, DT_WORDBREAK);
  t = Texts();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[1]->text, "Unbreakable");

  // Lines end at line breaks too; DT_SINGLELINE keeps them on one line.
  rec_->Clear();
  RECT wide{0, 0, 2000, 1000};
  DrawText(dc_, "Status\nbar", -1, &wide, DT_WORDBREAK);
  EXPECT_EQ(Texts().size(), 2u);
}

TEST_F(TextTest, DrawTextAlignmentClipTabsAndPrefix) {
  Use(MakeFont("Arial", -40));
  const TEXTMETRIC tm = Metrics();
  SetBkMode(dc_, TRANSPARENT);
  RECT box{100, 100, 700, 300};
  const int w = Width("Switch");
  DrawText(dc_, "Switch", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const win::Call& c = *Texts().back();
  EXPECT_EQ(c.rect.left, 100 + (600 - w) / 2);
  EXPECT_EQ(c.rect.top, 100 + (200 - tm.tmHeight) / 2);
  EXPECT_EQ(c.dc.clip.left, 100);  // clipped to the box
  EXPECT_EQ(c.dc.clip.bottom, 300);

  DrawText(dc_, "Switch", -1, &box, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP);
  const win::Call& r = *Texts().back();
  EXPECT_EQ(r.rect.right, 700);
  EXPECT_EQ(r.rect.bottom, 300);
  EXPECT_EQ(r.dc.clip.right, GetDeviceCaps(dc_, HORZRES));

  // Tabs: the text after a tab starts at the next stop of 8 average widths.
  rec_->Clear();
  DrawText(dc_, "a\tb", -1, &box, DT_EXPANDTABS | DT_SINGLELINE);
  auto runs = Texts();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1]->text, "b");
  EXPECT_EQ(runs[1]->rect.left, 100 + 8 * tm.tmAveCharWidth);

  // The prefix underlines its character.
  rec_->Clear();
  DrawText(dc_, "&File", -1, &box, DT_SINGLELINE);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0]->text, "File");
  const auto lines = rec_->OfKind(win::CallKind::kFillRect);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->rect.left, 100);
  EXPECT_EQ(lines[0]->rect.right, 100 + Width("F"));
}

}  // namespace
