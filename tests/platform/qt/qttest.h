// The test window of the Qt host tests: a top-level window with a menu, a
// push button, an edit control, a list box and a custom-painted area, and
// the helpers that run Qt's loop (with ours inside it) until something
// happened.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/loop.h"
#include "platform/win/menu.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/syscolor.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace qttest {

// What pdftotext -layout reads from a PDF file; a failed read fails the test.
inline std::string PdfText(const std::string& file) {
  std::string text;
  FILE* p = popen(("pdftotext -layout '" + file + "' -").c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "pdftotext did not start for " << file;
    return text;
  }
  char buf[512];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  if (pclose(p) != 0) ADD_FAILURE() << "pdftotext read " << file;
  return text;
}

// Installs the Qt host on the offscreen platform (no display needed); FALSE
// when it cannot start.
inline bool InstallOffscreenHost() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return win::qt::InstallHostIfDisplay();
}

constexpr COLORREF kFill = RGB(0, 128, 255);      // the custom area
constexpr UINT kIdButton = 10;
constexpr UINT kIdEdit = 11;
constexpr UINT kIdList = 12;
constexpr UINT kCmdRefresh = 101;
constexpr UINT kCmdGrayed = 102;
constexpr RECT kArea{200, 20, 380, 110};          // client coordinates of the main window
constexpr POINT kTextAt{210, 140};
inline const char* const kText = "Sample text";

struct Seen {
  std::vector<MSG> messages;  // WM_COMMAND, WM_TIMER, WM_MENUSELECT, WM_INITMENUPOPUP of the main window
  int paints = 0;
};
inline Seen& TheSeen() {
  static Seen seen;
  return seen;
}

inline LRESULT MainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_COMMAND:
    case WM_TIMER:
    case WM_MENUSELECT:
      TheSeen().messages.push_back(MSG{h, m, w, l, 0, {}});
      return 0;
    case WM_INITMENUPOPUP:
      TheSeen().messages.push_back(MSG{h, m, w, l, 0, {}});
      EnableMenuItem(GetMenu(h), kCmdGrayed, MF_BYCOMMAND | MF_GRAYED);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      HBRUSH fill = CreateSolidBrush(kFill);
      FillRect(dc, &kArea, fill);
      DeleteObject(fill);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
      TextOut(dc, kTextAt.x, kTextAt.y, kText, static_cast<int>(std::string(kText).size()));
      EndPaint(h, &ps);
      ++TheSeen().paints;
      return 0;
    }
    default:
      return DefWindowProc(h, m, w, l);
  }
}

struct TestWindow {
  HWND main;
  HWND button;
  HWND edit;
  HWND list;
  HWND inner;  // a static control inside the custom area
};

inline TestWindow MakeTestWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    wc.lpfnWndProc = MainProc;
    wc.hbrBackground = HBRUSH{static_cast<WORD>(COLOR_WINDOW + 1)};
    wc.lpszClassName = "QtTestMain";
    RegisterClass(&wc);
    registered = true;
  }
  HMENU menu = win::LoadMenuTemplate({
      {"&File", {{"&Refresh\tF5", kCmdRefresh}, win::MenuSeparator(), {"&Grayed", kCmdGrayed}}},
      {"&Help", {{"&About", 103}}},
  });
  TestWindow t;
  t.main = CreateWindow("QtTestMain", "Qt host test", WS_OVERLAPPEDWINDOW, 40, 40, 420, 300, HWND{}, menu,
                        HINSTANCE{}, nullptr);
  t.button = CreateWindow("BUTTON", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 90, 26, t.main,
                          HMENU{static_cast<WORD>(kIdButton)}, HINSTANCE{}, nullptr);
  t.edit = CreateWindow("EDIT", "edit me", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 46, 150, 24,
                        t.main, HMENU{static_cast<WORD>(kIdEdit)}, HINSTANCE{}, nullptr);
  t.list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 10, 80, 150, 90, t.main,
                        HMENU{static_cast<WORD>(kIdList)}, HINSTANCE{}, nullptr);
  t.inner = CreateWindow("STATIC", "Inner", WS_CHILD | WS_VISIBLE, 300, 60, 70, 40, t.main, HMENU{13},
                         HINSTANCE{}, nullptr);
  for (const char* s : {"Alpha", "Bravo", "Charlie"})
    SendMessage(t.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  ShowWindow(t.main, SW_SHOW);
  return t;
}

// Runs Qt's loop (ours inside it) until done() or ms of real time passed.
inline bool RunUntil(const std::function<bool()>& done, int ms = 5000) {
  QEventLoop loop;
  QTimer check;
  bool timed_out = false;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(ms, &loop, [&] {
    timed_out = true;
    loop.quit();
  });
  check.start(5);
  if (!done()) loop.exec();
  return done() && !timed_out ? true : done();
}

// Lets every posted message, paint and Qt event run.
inline void Settle() {
  for (int i = 0; i < 5; ++i) {
    win::PumpMessages();
    QCoreApplication::processEvents();
  }
}

// Pixels darker than mid-grey inside r of the image.
inline int DarkPixels(const QImage& image, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 100) ++n;
  return n;
}

inline QRgb Rgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace qttest
