// CPoint, CSize and CRect: the rectangle rules with empty and reversed
// rectangles, the operators, and a CRect passed where a RECT* is taken.
#include "platform/afx/geom.h"

#include <gtest/gtest.h>

namespace {

::testing::AssertionResult Is(const CRect& r, int l, int t, int rr, int b) {
  // The corners are compared as stored, without normalizing, so a test can expect a reversed
  // rectangle exactly.
  if (r == CRect(l, t, rr, b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom
                                       << "}";
}

}  // namespace

// Each pair goes through IntersectRect, the operators and the compound assignments, which must all
// agree on the same expected rectangle.
TEST(GeomTest, IntersectionAndUnionWithEmptyRects) {
  struct Case {
    const char* edge;
    CRect a, b;
    CRect meet;  // a & b
    BOOL meets;
    CRect join;  // a | b
  };
  // In the touching row the overlap would run from x = 10 to x = 10, which has no width, so it
  // counts as no meeting. The union still spans 0 to 20, because both inputs have an area.
  const Case cases[] = {
      {"overlapping", {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, TRUE, {0, 0, 20, 20}},
      {"one inside the other", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, TRUE, {0, 0, 10, 10}},
      {"touching edges do not meet", {0, 0, 10, 10}, {10, 0, 20, 10}, {}, FALSE, {0, 0, 20, 10}},
      {"apart", {0, 0, 1, 1}, {5, 5, 6, 6}, {}, FALSE, {0, 0, 6, 6}},
      {"an empty one does not widen the union", {0, 0, 10, 10}, {50, 50, 50, 60}, {}, FALSE, {0, 0, 10, 10}},
      {"a reversed one counts as empty", {0, 0, 10, 10}, {30, 30, 20, 20}, {}, FALSE, {0, 0, 10, 10}},
      {"both empty", {5, 5, 5, 5}, {1, 1, 1, 9}, {}, FALSE, {}},
  };
  for (const Case& c : cases) {
    CRect meet;
    // The destination is checked as well as the return value: a FALSE result must still leave the
    // empty rectangle in it.
    EXPECT_EQ(meet.IntersectRect(&c.a, &c.b), c.meets) << c.edge;
    EXPECT_EQ(meet, c.meet) << c.edge;
    EXPECT_EQ(c.a & c.b, c.meet) << c.edge;
    EXPECT_EQ(c.a | c.b, c.join) << c.edge;
    CRect in_place = c.a;
    in_place &= c.b;
    EXPECT_EQ(in_place, c.meet) << c.edge << " (&=)";
    // The copy is set back to a, since &= has overwritten it with the intersection.
    in_place = c.a;
    in_place |= c.b;
    EXPECT_EQ(in_place, c.join) << c.edge << " (|=)";
  }
}

// Empty means that the width or height is zero or negative; null means that all four coordinates
// are zero. {3, 3, 3, 3} is therefore empty but not null.
TEST(GeomTest, NormalizeEmptyAndNull) {
  struct Case {
    CRect r;
    BOOL empty, null;
    CRect normal;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, TRUE, TRUE, {0, 0, 0, 0}},
      {{3, 3, 3, 3}, TRUE, FALSE, {3, 3, 3, 3}},
      {{0, 0, 5, 0}, TRUE, FALSE, {0, 0, 5, 0}},
      {{10, 20, 0, 0}, TRUE, FALSE, {0, 0, 10, 20}},
      {{0, 20, 10, 0}, TRUE, FALSE, {0, 0, 10, 20}},
      {{-5, -5, 5, 5}, FALSE, FALSE, {-5, -5, 5, 5}},
  };
  for (const Case& c : cases) {
    CRect r = c.r;
    EXPECT_EQ(r.IsRectEmpty(), c.empty) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(r.IsRectNull(), c.null);
    // This comes after the two queries because it changes r: {10, 20, 0, 0} is empty as given, but
    // becomes {0, 0, 10, 20}, which has an area.
    r.NormalizeRect();
    EXPECT_EQ(r, c.normal);
  }
}

TEST(GeomTest, SizesCornersAndPoints) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.Size(), CSize(100, 50));
  EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
  EXPECT_EQ(r.BottomRight(), CPoint(110, 70));
  // (10 + 110) / 2 = 60 and (20 + 70) / 2 = 45.
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
  // A size is added to the point, so right is 1 + 3 = 4 and bottom is 2 + 4 = 6. A second point is
  // taken as the corner itself.
  EXPECT_EQ(CRect(CPoint(1, 2), CSize(3, 4)), CRect(1, 2, 4, 6));
  EXPECT_EQ(CRect(CPoint(1, 2), CPoint(3, 4)), CRect(1, 2, 3, 4));

  // The left and top edges are inside, the right and bottom ones are not.
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_TRUE(r.PtInRect(CPoint(109, 69)));
  EXPECT_FALSE(r.PtInRect(CPoint(110, 30)));
  EXPECT_FALSE(r.PtInRect(CPoint(30, 70)));
  EXPECT_FALSE(r.PtInRect(CPoint(9, 30)));

  CPoint p(5, 6);
  EXPECT_EQ(p + CSize(1, 2), CPoint(6, 8));
  EXPECT_EQ(p - CSize(1, 2), CPoint(4, 4));
  EXPECT_EQ(p - CPoint(2, 10), CSize(3, -4)) << "the difference of points is a size";
  EXPECT_EQ(-p, CPoint(-5, -6));
  // From (5, 6) this goes to (15, 16), and the next line brings it back to (14, 15).
  p += CSize(10, 10);
  p -= CPoint(1, 1);
  EXPECT_EQ(p, CPoint(14, 15));
  EXPECT_NE(p, CPoint(15, 14));
  // Packed as the 16-bit platform's messages carry them: signed words.
  EXPECT_EQ(CPoint(MAKELONG(static_cast<WORD>(-3), 7)), CPoint(-3, 7));
  // The low word is the width and the high word the height. Without sign extension the height
  // would read 65535 instead of -1.
  EXPECT_EQ(CSize(MAKELONG(40, static_cast<WORD>(-1))), CSize(40, -1));
  EXPECT_EQ(CSize(3, 4) + CSize(1, 1) - CSize(2, 2), CSize(2, 3));
  EXPECT_EQ(-CSize(3, 4), CSize(-3, -4));
}

TEST(GeomTest, MovingGrowingAndShrinking) {
  CRect r(10, 10, 20, 20);
  r.InflateRect(2, 3);
  EXPECT_TRUE(Is(r, 8, 7, 22, 23));
  r.DeflateRect(2, 3);
  EXPECT_TRUE(Is(r, 10, 10, 20, 20));
  // Each side has its own distance outwards: 10 - 1, 10 - 2, 20 + 3 and 20 + 4.
  r.InflateRect(1, 2, 3, 4);
  EXPECT_TRUE(Is(r, 9, 8, 23, 24));
  // Used here as four distances, one for each side, not as a place.
  CRect sides(1, 2, 3, 4);
  r.DeflateRect(&sides);
  EXPECT_TRUE(Is(r, 10, 10, 20, 20));
  // Left becomes 10 + 6 = 16 and right 20 - 6 = 14; nothing stops the sides from crossing.
  r.DeflateRect(CSize(6, 6));
  EXPECT_TRUE(Is(r, 16, 16, 14, 14)) << "deflating past the middle reverses the rectangle";
  EXPECT_TRUE(r.IsRectEmpty());

  r.SetRect(0, 0, 4, 4);
  r.OffsetRect(10, -2);
  EXPECT_TRUE(Is(r, 10, -2, 14, 2));
  // {10, -2, 14, 2} moves to {11, -1, 15, 3}, then by -2 to {9, -3, 13, 1}; a point and a size
  // both serve as an offset.
  r += CPoint(1, 1);
  r -= CSize(2, 2);
  EXPECT_TRUE(Is(r, 9, -3, 13, 1));
  EXPECT_TRUE(Is(r + CSize(1, 0), 10, -3, 14, 1));
  EXPECT_TRUE(Is(r - CPoint(0, 1), 9, -4, 13, 0));
  r.SetRectEmpty();
  EXPECT_TRUE(r.IsRectNull());

  // A CRect is a RECT: the platform's own calls take it as RECT*.
  CRect a(0, 0, 10, 10);
  ::InflateRect(a, 1, 1);
  EXPECT_TRUE(Is(a, -1, -1, 11, 11));
  const CRect b(0, 0, 2, 2);
  EXPECT_TRUE(::EqualRect(b, CRect(0, 0, 2, 2)));
  EXPECT_TRUE(a.EqualRect(CRect(-1, -1, 11, 11)));
  // A null rectangle compares as unequal.
  EXPECT_FALSE(a.EqualRect(nullptr));
  RECT plain{1, 2, 3, 4};
  CRect copied(plain);
  EXPECT_TRUE(Is(copied, 1, 2, 3, 4));
  copied = RECT{5, 6, 7, 8};
  EXPECT_TRUE(Is(copied, 5, 6, 7, 8));
}
