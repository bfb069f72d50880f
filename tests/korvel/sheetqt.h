// Where a window's points and a table form's sheet cells are in the image
// of its top-level frame under the Qt host offscreen.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include "korvel/pss.h"
#include "korvel/ssform.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/wndpos.h"
#include "platform/win/window.h"

namespace sheetqt {

// A point of HWND (its window rectangle's coordinates with `window`, else
// its client's) in the image of the top-level window FRAME.
inline QPoint PointIn(win::qt::QtHost* host, HWND frame, HWND hwnd, POINT p, bool window = false) {
  if (window) {
    RECT r;
    ::GetWindowRect(hwnd, &r);
    p.x += r.left;
    p.y += r.top;
  } else {
    ::ClientToScreen(hwnd, &p);
  }
  return QPoint(p.x, p.y) - host->WindowOf(frame)->CanvasScreenOrigin();
}

// A cell of the form's sheet in the frame's image (rows of 13, the
// columns' widths, in the control's own conversion to pixels), less its
// borders.
inline QRect CellRect(win::qt::QtHost* host, HWND frame, CSSForm* form, LONG row, LONG col) {
  CSpreadSheet& a = form->m_pSheet->Adapter();
  LONG t = 0;
  a.RowHeightToTwips(1, 13.0f, &t);
  const int h = PssTwipsToPixels(t, false);
  int x = 0;
  for (LONG c = 1; c < col; ++c) {
    a.Col().SetNum(c);
    a.ColWidthToTwips(a.ColWidth().GetFloat(), &t);
    x += PssTwipsToPixels(t, true);
  }
  a.Col().SetNum(col);
  a.ColWidthToTwips(a.ColWidth().GetFloat(), &t);
  const int w = PssTwipsToPixels(t, true);
  const QPoint origin = PointIn(host, frame, form->m_pSheetCtl->m_hWnd, POINT{x, (row - 1) * h});
  return QRect(origin, QSize(w, h)).adjusted(2, 2, -2, -2);
}

// A form's caption bar in the frame's image: grey, with its title in white
// within `half` pixels either side of its middle.
inline void ExpectCaptionBar(win::qt::QtHost* host, HWND frame, HWND form, const QImage& image, int half = 80) {
  EXPECT_EQ(image.pixel(PointIn(host, frame, form, POINT{4, 3}, true)), qRgb(128, 128, 128)) << "the caption bar";
  RECT w;
  ::GetWindowRect(form, &w);
  const int width = w.right - w.left, caption = GetSystemMetrics(SM_CYCAPTION);
  int white = 0;
  for (int x = width / 2 - half; x < width / 2 + half; ++x)
    for (int y = 2; y < caption - 2; ++y) white += image.pixel(PointIn(host, frame, form, POINT{x, y}, true)) == qRgb(255, 255, 255);
  EXPECT_GT(white, 20) << "the title in white";
}

}  // namespace sheetqt
