// Rectangle and point helpers.
#include "platform/win/rect.h"

#include <algorithm>

namespace {
// Tests, moves and combines rectangles the callers own. A null pointer makes a function do nothing
// or answer FALSE, except that IsRectEmpty answers TRUE. The combining functions finish their
// result before storing it, so dst may be the same rectangle as a or b.
bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

void SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (r) *r = RECT{left, top, right, bottom};
}

void SetRectEmpty(RECT* r) {
  if (r) *r = RECT{};
}

void CopyRect(RECT* dst, const RECT* src) {
  if (dst && src) *dst = *src;
}

BOOL IsRectEmpty(const RECT* r) { return !r || empty(*r) ? TRUE : FALSE; }

BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b ? TRUE : FALSE; }

BOOL PtInRect(const RECT* r, POINT p) {
  // Right and bottom edges are outside: {0,0,10,10} holds (9,9) but not (10,9), so rectangles that
  // merely share an edge never both hold a point.
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom ? TRUE : FALSE;
}

void OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

void InflateRect(RECT* r, int dx, int dy) {
  if (!r) return;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Disjoint inputs come out inverted: {0,0,10,10} and {20,0,30,10} give left 20 and right 10,
  // which the empty check catches.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (empty(r)) {
    *dst = RECT{};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  if (empty(*a) && empty(*b)) {
    *dst = RECT{};
    return FALSE;
  }
  // Without this case the corners of an empty rectangle, such as {0,0,0,0}, would stretch the
  // result.
  if (empty(*a)) {
    *dst = *b;
    return TRUE;
  }
  if (empty(*b)) {
    *dst = *a;
    return TRUE;
  }
  *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a;
  if (!empty(*b) && !empty(r)) {
    const bool spans_x = b->left <= r.left && b->right >= r.right;
    const bool spans_y = b->top <= r.top && b->bottom >= r.bottom;
    // {0,0,10,10} less {0,0,10,4} leaves {0,4,10,10}. When b covers a entirely this first branch
    // moves top to or past bottom, and the result is empty. A band through the middle matches no
    // branch and leaves a whole.
    if (spans_x && b->top <= r.top && b->bottom > r.top) r.top = b->bottom;
    else if (spans_x && b->bottom >= r.bottom && b->top < r.bottom) r.bottom = b->top;
    else if (spans_y && b->left <= r.left && b->right > r.left) r.left = b->right;
    else if (spans_y && b->right >= r.right && b->left < r.right) r.right = b->left;
  }
  if (empty(r)) {
    *dst = RECT{};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
