// Text under the Qt host offscreen: a picture drawn into a memory bitmap and
// copied to the window shows exactly as the same picture drawn on the window
// (text, lines, fills, a bitmap blitted into it); UTF-8 text shows as the
// characters it holds, in the client area, the title and the menu bar, and a
// character typed without a key of its own reaches an edit field as UTF-8.
#include <QKeyEvent>
#include <QMenuBar>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/win/input.h"
#include "tests/platform/qt/qttest.h"

namespace {

using namespace qttest;

constexpr int kHalf = 200;  // the picture's width; the bitmap's copy stands right of it
constexpr int kHeight = 120;
const char* const kUtf8 = "B\xC3\xBCro-\xC3\xB1-\xE2\x82\xAC";      // Büro-ñ-€
const char* const kAnsi = "B\xFCro-\xF1-\x80";                      // the same in Windows-1252
const char* const kMojibake = "B\xC3\x83\xC2\xBCro-\xC3\x83\xC2\xB1-\xC3\xA2\xE2\x80\x9A\xC2\xAC";

void Say(HDC dc, int x, int y, const char* text) { TextOut(dc, x, y, text, static_cast<int>(std::strlen(text))); }

// What the window shows, on any DC: a fill, a line, an ellipse, a small
// bitmap blitted in, a caption and the three texts one under the other.
void Picture(HDC dc) {
  RECT all{0, 0, kHalf, kHeight};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &all, white);
  DeleteObject(white);
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  RECT box{120, 8, 190, 40};
  FillRect(dc, &box, grey);
  DeleteObject(grey);
  HPEN red = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  auto old_pen = SelectObject(dc, red);
  MoveToEx(dc, 120, 50, nullptr);
  LineTo(dc, 190, 70);
  Ellipse(dc, 150, 75, 190, 110);
  SelectObject(dc, old_pen);
  DeleteObject(red);
  HDC icon_dc = CreateCompatibleDC(dc);
  HBITMAP icon = CreateCompatibleBitmap(dc, 8, 8);
  auto old_icon = SelectObject(icon_dc, icon);
  PatBlt(icon_dc, 0, 0, 8, 8, BLACKNESS);
  SetPixel(icon_dc, 3, 3, RGB(0, 200, 0));
  BitBlt(dc, 125, 80, 8, 8, icon_dc, 0, 0, SRCCOPY);
  SelectObject(icon_dc, old_icon);
  DeleteObject(icon);
  DeleteDC(icon_dc);

  LOGFONT lf;
  lf.lfHeight = -16;
  std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
  HFONT font = CreateFontIndirect(&lf);
  auto old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  Say(dc, 4, 4, "Graph 12/25/26");
  Say(dc, 4, 34, kUtf8);
  Say(dc, 4, 62, kAnsi);
  Say(dc, 4, 90, kMojibake);
  SelectObject(dc, old_font);
  DeleteObject(font);
}

LRESULT PictureProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT) return DefWindowProc(h, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  Picture(dc);
  // The same picture drawn into a bitmap first, as a chart pane draws.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, kHalf, kHeight);
  auto old = SelectObject(mem, bitmap);
  Picture(mem);
  BitBlt(dc, kHalf, 0, kHalf, kHeight, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  EndPaint(h, &ps);
  return 0;
}

class QtTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InstallOffscreenHost()); }
  void SetUp() override {
    host = win::qt::CurrentQtHost();
    ASSERT_NE(host, nullptr);
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc;
      wc.lpfnWndProc = PictureProc;
      wc.lpszClassName = "QtTextPicture";
      RegisterClass(&wc);
      registered = true;
    }
    HMENU menu = win::LoadMenuTemplate({{kUtf8, {{"&Open", 101}}}});
    main = CreateWindow("QtTextPicture", kUtf8, WS_POPUP | WS_CAPTION, 30, 30, 2 * kHalf + 40, kHeight + 80, HWND{},
                        menu, HINSTANCE{}, nullptr);
    ASSERT_TRUE(main);
    ShowWindow(main, SW_SHOW);
    Settle();
    top = host->WindowOf(main);
    ASSERT_NE(top, nullptr);
  }
  void TearDown() override {
    if (IsWindow(main)) DestroyWindow(main);
    Settle();
  }
  // The client area as painted.
  QImage Client() {
    InvalidateRect(main, nullptr, TRUE);
    Settle();
    POINT at{0, 0};
    ClientToScreen(main, &at);
    const QPoint origin = QPoint(at.x, at.y) - top->CanvasScreenOrigin();
    return top->image().copy(QRect(origin, QSize(2 * kHalf, kHeight)));
  }

  win::qt::QtHost* host = nullptr;
  win::qt::TopWindow* top = nullptr;
  HWND main;
};

TEST_F(QtTextTest, ABitmapShowsEverythingTheWindowShows) {
  const QImage shot = Client();
  shot.save("qttext_bitmap.png");
  const QImage direct = shot.copy(0, 0, kHalf, kHeight);
  const QImage copied = shot.copy(kHalf, 0, kHalf, kHeight);
  EXPECT_GT(DarkPixels(direct, QRect(4, 4, 110, 20)), 40) << "the caption on the window";
  int differ = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kHalf; ++x) differ += direct.pixel(x, y) != copied.pixel(x, y) ? 1 : 0;
  EXPECT_EQ(differ, 0) << "pixels of the bitmap's copy unlike the window's (qttext_bitmap.png)";
}

TEST_F(QtTextTest, Utf8ShowsAsItsCharacters) {
  const QImage shot = Client();
  auto row = [&](int y) { return shot.copy(0, y, 116, 26); };
  EXPECT_GT(DarkPixels(row(34), QRect(0, 0, 116, 26)), 40);
  EXPECT_EQ(row(34), row(62)) << "UTF-8 as the same text in Windows-1252 bytes";
  EXPECT_NE(row(34), row(90)) << "not as its bytes one by one";
  EXPECT_EQ(top->windowTitle(), QString::fromUtf8(kUtf8));
  ASSERT_FALSE(top->menuBar()->actions().isEmpty());
  EXPECT_EQ(top->menuBar()->actions().front()->text(), QString::fromUtf8(kUtf8));
}

TEST_F(QtTextTest, ACharacterTypedWithoutAKeyOfItsOwnReachesAnEditAsUtf8) {
  HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 4, 4, 150, 22, main, HMENU{7},
                           HINSTANCE{}, nullptr);
  SetFocus(edit);
  Settle();
  for (const char* typed : {"\xC3\xBC", "\xE2\x82\xAC"}) {  // ü (a key of its own on some keyboards), €
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(typed));
    QApplication::sendEvent(top->canvas(), &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString::fromUtf8(typed));
    QApplication::sendEvent(top->canvas(), &release);
    Settle();
  }
  char text[16] = {};
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "\xC3\xBC\xE2\x82\xAC");
}

}  // namespace
