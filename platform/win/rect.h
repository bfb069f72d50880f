// Rectangle and point helpers of the window layer (SetRect, OffsetRect,
// IntersectRect, PtInRect, ...), used by windows, controls and GDI alike.
//
// A rectangle holds the points left <= x < right, top <= y < bottom; one
// whose right is not above its left (or bottom above its top) is empty.
// Results that are empty are written as all zero, as the platform does.
#pragma once

#include "platform/win/windef.h"

void SetRect(RECT* r, int left, int top, int right, int bottom);
void SetRectEmpty(RECT* r);
void CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* r);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* r, POINT p);
void OffsetRect(RECT* r, int dx, int dy);
void InflateRect(RECT* r, int dx, int dy);
// TRUE when the intersection is not empty; it goes to *dst (all zero when
// empty).
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// The smallest rectangle holding both; an empty one does not count.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
// a less b, when b covers a whole side of a; else a itself.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
