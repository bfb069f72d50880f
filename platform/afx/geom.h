// CPoint, CSize and CRect: the class library's geometry values over the
// platform's POINT, SIZE and RECT.
//
// They are the platform structures with constructors, operators and the
// rectangle calls as members; a CRect passes wherever a RECT* or const
// RECT* is taken. The rectangle rules are the platform's (rect.h): a
// rectangle holds left <= x < right, top <= y < bottom, is empty when it
// has no width or no height, and an empty intersection is written as all
// zero. Nothing here allocates or fails. TopLeft and BottomRight answer
// copies (assign corners with SetRect or the members).
#pragma once

#include <cstdint>
#include <utility>

#include "platform/win/gdi.h"  // SIZE
#include "platform/win/rect.h"
#include "platform/win/windef.h"

class CSize;
class CRect;

class CPoint : public POINT {
 public:
  constexpr CPoint() : POINT{0, 0} {}
  constexpr CPoint(int x_, int y_) : POINT{x_, y_} {}
  constexpr CPoint(POINT p) : POINT(p) {}  // NOLINT: implicit, as the class library's
  constexpr explicit CPoint(SIZE s) : POINT{s.cx, s.cy} {}
  // x in the low word, y in the high word, each signed.
  constexpr explicit CPoint(DWORD packed)
      : POINT{static_cast<std::int16_t>(LOWORD(packed)), static_cast<std::int16_t>(HIWORD(packed))} {}

  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  void Offset(POINT p) { Offset(p.x, p.y); }
  void Offset(SIZE s) { Offset(s.cx, s.cy); }

  friend constexpr bool operator==(const CPoint& a, const CPoint& b) { return a.x == b.x && a.y == b.y; }
  friend constexpr bool operator!=(const CPoint& a, const CPoint& b) { return !(a == b); }
  CPoint& operator+=(SIZE s) {
    Offset(s);
    return *this;
  }
  CPoint& operator-=(SIZE s) {
    Offset(-s.cx, -s.cy);
    return *this;
  }
  CPoint& operator+=(POINT p) {
    Offset(p);
    return *this;
  }
  CPoint& operator-=(POINT p) {
    Offset(-p.x, -p.y);
    return *this;
  }
  constexpr CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  constexpr CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  constexpr CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
  constexpr CPoint operator-() const { return CPoint(-x, -y); }
  // The distance from p to here.
  constexpr CSize operator-(POINT p) const;
};

class CSize : public SIZE {
 public:
  constexpr CSize() : SIZE{0, 0} {}
  constexpr CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
  constexpr CSize(SIZE s) : SIZE(s) {}  // NOLINT: implicit, as the class library's
  constexpr explicit CSize(POINT p) : SIZE{p.x, p.y} {}
  // cx in the low word, cy in the high word, each signed.
  constexpr explicit CSize(DWORD packed)
      : SIZE{static_cast<std::int16_t>(LOWORD(packed)), static_cast<std::int16_t>(HIWORD(packed))} {}

  friend constexpr bool operator==(const CSize& a, const CSize& b) { return a.cx == b.cx && a.cy == b.cy; }
  friend constexpr bool operator!=(const CSize& a, const CSize& b) { return !(a == b); }
  CSize& operator+=(SIZE s) {
    cx += s.cx;
    cy += s.cy;
    return *this;
  }
  CSize& operator-=(SIZE s) {
    cx -= s.cx;
    cy -= s.cy;
    return *this;
  }
  constexpr CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
  constexpr CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
  constexpr CSize operator-() const { return CSize(-cx, -cy); }
};

constexpr CSize CPoint::operator-(POINT p) const { return CSize(x - p.x, y - p.y); }

class CRect : public RECT {
 public:
  constexpr CRect() : RECT{0, 0, 0, 0} {}
  constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  constexpr CRect(const RECT& r) : RECT(r) {}  // NOLINT: implicit, as the class library's
  constexpr explicit CRect(const RECT* r) : RECT(r ? *r : RECT{}) {}
  constexpr CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  constexpr CRect(POINT top_left, POINT bottom_right)
      : RECT{top_left.x, top_left.y, bottom_right.x, bottom_right.y} {}

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr CSize Size() const { return CSize(Width(), Height()); }
  constexpr CPoint TopLeft() const { return CPoint(left, top); }
  constexpr CPoint BottomRight() const { return CPoint(right, bottom); }
  // The middle, rounded towards the top-left (as integer halves).
  constexpr CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  operator RECT*() { return this; }              // NOLINT: implicit, as the class library's
  operator const RECT*() const { return this; }  // NOLINT: implicit

  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  constexpr BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
  BOOL EqualRect(const RECT* r) const { return r && ::EqualRect(this, r); }

  void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void CopyRect(const RECT* r) {
    if (r) ::CopyRect(this, r);
  }

  // Moves each side outwards by the amounts (Deflate: inwards).
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void InflateRect(const RECT* r) { InflateRect(r->left, r->top, r->right, r->bottom); }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void DeflateRect(const RECT* r) { DeflateRect(r->left, r->top, r->right, r->bottom); }

  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  // Swaps left and right, top and bottom, where they are the wrong way round.
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }

  // This = a ∩ b (all zero when they do not meet); TRUE when not empty.
  BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
  // This = the smallest rectangle holding both (empty ones do not count).
  BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }
  BOOL SubtractRect(const RECT* a, const RECT* b) { return ::SubtractRect(this, a, b); }

  CRect& operator=(const RECT& r) {
    RECT::operator=(r);
    return *this;
  }
  friend bool operator==(const CRect& a, const CRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  friend bool operator!=(const CRect& a, const CRect& b) { return !(a == b); }
  CRect& operator+=(POINT p) {
    OffsetRect(p);
    return *this;
  }
  CRect& operator+=(SIZE s) {
    OffsetRect(s);
    return *this;
  }
  CRect& operator-=(POINT p) {
    OffsetRect(-p.x, -p.y);
    return *this;
  }
  CRect& operator-=(SIZE s) {
    OffsetRect(-s.cx, -s.cy);
    return *this;
  }
  CRect& operator&=(const RECT& r) {
    CRect a(*this);
    IntersectRect(&a, &r);
    return *this;
  }
  CRect& operator|=(const RECT& r) {
    CRect a(*this);
    UnionRect(&a, &r);
    return *this;
  }
  CRect operator+(POINT p) const {
    CRect r(*this);
    r += p;
    return r;
  }
  CRect operator+(SIZE s) const {
    CRect r(*this);
    r += s;
    return r;
  }
  CRect operator-(POINT p) const {
    CRect r(*this);
    r -= p;
    return r;
  }
  CRect operator-(SIZE s) const {
    CRect r(*this);
    r -= s;
    return r;
  }
  CRect operator&(const RECT& other) const {
    CRect r(*this);
    r &= other;
    return r;
  }
  CRect operator|(const RECT& other) const {
    CRect r(*this);
    r |= other;
    return r;
  }
};
