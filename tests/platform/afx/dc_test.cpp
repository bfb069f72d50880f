// CDC, the scoped DCs and the GDI object classes under the null host: a
// window painting through CPaintDC and a CClientDC, read back from the
// recording surface; a memory DC with a CBitmap read back pixel by pixel;
// fonts sized by point; the handle maps' temporary objects; objects that
// delete their handles and DCs that leak none.
#include "platform/afx/dc.h"

#include <gtest/gtest.h>

#include "platform/afx/except.h"
#include "platform/afx/wmmap.h"
#include "platform/afx/wnd.h"
#include "platform/win/loop.h"
#include "platform/win/paint.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kTeal = RGB(0, 128, 128);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Paints a framed box with a caption, as a view's OnDraw would.
class CBoxWnd : public CWnd {
 public:
  HPEN pen_seen_after;  // the pen the DC held once the paint put the old one back
  bool pen_restored = false;

 protected:
  // The old pen and brush must be selected back before the function ends. Locals are destroyed in
  // reverse order, so brush and pen go while dc still exists, and the DC would otherwise hold
  // deleted objects.
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CPen pen(PS_SOLID, 3, kRed);
    CBrush brush(kTeal);
    CPen* old_pen = dc.SelectObject(&pen);
    CBrush* old_brush = dc.SelectObject(&brush);
    dc.Rectangle(CRect(10, 10, 60, 40));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kBlue);
    dc.TextOut(12, 50, CString("Switch"));
    dc.SelectObject(old_brush);
    // SelectObject returns what was selected until now, which is how the test gets its own pen
    // back for the pointer comparison.
    CPen* back = dc.SelectObject(old_pen);
    pen_restored = back == &pen;  // the permanent object, not a temporary
    pen_seen_after = static_cast<HPEN>(*dc.GetCurrentPen());
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBoxWnd, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

class DcTest : public ::testing::Test {
 protected:
  // The count is taken before each test body, so TearDown compares against this start and needs no
  // fixed number.
  void SetUp() override { dcs_ = win::DcCount(); }
  void TearDown() override {
    // The temporary wrappers made by FromHandle live until their map is emptied. They are dropped
    // here, so that none carries over into the next test.
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CWnd::DeleteTempMap();
    win::PumpMessages();
    win::ForgetWindowRecordings();
    EXPECT_EQ(win::DcCount(), dcs_) << "no DC leaked";
  }
  std::size_t dcs_ = 0;
};

}  // namespace

TEST_F(DcTest, PaintAndClientDcsDrawOnTheWindowsSurface) {
  CBoxWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "box", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, HWND{}, HMENU{}));
  // Whatever creating the visible window has recorded is dropped, so the counts of 1 below speak
  // of one paint only.
  win::WindowRecording(w.m_hWnd).Clear();
  // UpdateWindow sends WM_PAINT at once when part of the window is invalid, so OnPaint has run and
  // set both pen members before the next statement.
  w.InvalidateRect(nullptr, FALSE);
  ::UpdateWindow(w.m_hWnd);

  // rec is a reference to the window's recording, so the same name also shows the ellipse drawn
  // later through the client DC.
  const win::Recording& rec = win::WindowRecording(w.m_hWnd);
  auto rects = rec.OfKind(win::CallKind::kRectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->rect, (RECT{10, 10, 60, 40}));
  EXPECT_EQ(rects[0]->pen.color, kRed);
  EXPECT_EQ(rects[0]->pen.width, 3);
  EXPECT_EQ(rects[0]->brush.color, kTeal);
  auto texts = rec.OfKind(win::CallKind::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "Switch");
  EXPECT_EQ(texts[0]->color, kBlue);
  EXPECT_TRUE(w.pen_restored);
  EXPECT_EQ(w.pen_seen_after, GetStockPen(BLACK_PEN)) << "the DC's first pen is back";

  {
    // The inner block ends the DC's life before the ellipse is looked up and the window destroyed.
    CClientDC dc(&w);
    EXPECT_EQ(dc.GetWindow(), &w);
    // SelectStockObject returns the object it replaces. Nothing was selected into this DC before,
    // so that must be the stock black pen, compared by handle.
    CGdiObject* old = dc.SelectStockObject(NULL_PEN);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->m_hObject, win::ToObj(GetStockPen(BLACK_PEN)));
    CBrush hatch(HS_CROSS, kRed);
    CBrush* old_brush = dc.SelectObject(&hatch);
    dc.Ellipse(CRect(0, 0, 20, 30));
    // hatch was declared after dc and is destroyed first, so it has to leave the DC here.
    dc.SelectObject(old_brush);
    dc.SelectObject(old);
  }
  auto ellipses = rec.OfKind(win::CallKind::kEllipse);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_EQ(ellipses[0]->rect, (RECT{0, 0, 20, 30}));
  EXPECT_EQ(ellipses[0]->pen.style, PS_NULL);
  EXPECT_EQ(ellipses[0]->brush.style, BS_HATCHED);
  EXPECT_EQ(ellipses[0]->brush.hatch, HS_CROSS);
  w.DestroyWindow();
}

TEST_F(DcTest, AMemoryDcDrawsIntoItsBitmap) {
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  {
    CClientDC screen(nullptr);
    // The bitmap is made for a screen DC and not for mem. A new memory DC holds a monochrome
    // bitmap, and one compatible with it would be monochrome too, losing the colours checked
    // below.
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 16, 8));
  }
  BITMAP info;
  // On success GetBitmap returns the number of bytes it filled in.
  ASSERT_EQ(bitmap.GetBitmap(&info), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(info.bmWidth, 16);
  EXPECT_EQ(info.bmHeight, 8);

  CBitmap* first = mem.SelectObject(&bitmap);
  ASSERT_NE(first, nullptr) << "the memory DC's first 1 x 1 bitmap, as a temporary object";
  mem.FillSolidRect(0, 0, 16, 8, RGB(255, 255, 255));
  // Right and bottom are exclusive, so the frame covers columns 2 to 9 and rows 2 to 5. The first
  // colour goes to the left and top edges, the second to the right edge at x = 9 and the bottom
  // edge at y = 5.
  mem.Draw3dRect(CRect(2, 2, 10, 6), kRed, kBlue);
  EXPECT_EQ(mem.GetPixel(2, 2), kRed) << "top-left corner";
  EXPECT_EQ(mem.GetPixel(8, 2), kRed) << "top edge";
  EXPECT_EQ(mem.GetPixel(2, 4), kRed) << "left edge";
  EXPECT_EQ(mem.GetPixel(9, 2), kBlue) << "top-right corner belongs to the right edge";
  EXPECT_EQ(mem.GetPixel(5, 5), kBlue) << "bottom edge";
  EXPECT_EQ(mem.GetPixel(5, 4), RGB(255, 255, 255)) << "inside is left alone";
  EXPECT_EQ(mem.GetPixel(10, 2), RGB(255, 255, 255)) << "right of the frame";

  CBrush brush(kTeal);
  // The rectangle fills columns 12 and 13 and rows 0 and 1, so (13, 1) is its last pixel.
  mem.FillRect(CRect(12, 0, 14, 2), &brush);
  EXPECT_EQ(mem.GetPixel(13, 1), kTeal);
  EXPECT_EQ(mem.GetPixel(14, 1), RGB(255, 255, 255)) << "the right edge is left out";
  EXPECT_EQ(mem.GetBkColor(), RGB(255, 255, 255)) << "FillSolidRect keeps the background colour";

  // The handle is copied because the object no longer has it after DeleteObject. The bitmap must
  // also be out of mem first, as a bitmap still selected into a DC cannot be deleted.
  HBITMAP h = bitmap;
  mem.SelectObject(first);
  EXPECT_TRUE(bitmap.DeleteObject());
  EXPECT_EQ(GetObjectType(win::ToObj(h)), 0) << "deleted";
}

TEST_F(DcTest, PointFontsAreSizedForTheDc) {
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
  // The expected heights are worked out from the DC's own resolution, so the test does not depend
  // on one dpi value.
  const int dpi = mem.GetDeviceCaps(LOGPIXELSY);
  CFont font;
  // The size is given in tenths of a point, so 100 means 10 points. At 96 dpi that is 13.33
  // pixels, rounded to a height of -13.
  ASSERT_TRUE(font.CreatePointFont(100, "Arial", &mem));
  LOGFONT lf;
  ASSERT_GT(font.GetLogFont(&lf), 0);
  EXPECT_EQ(lf.lfHeight, -MulDiv(dpi, 10, 72)) << "10 points in pixels, as a character height";
  EXPECT_STREQ(lf.lfFaceName, "Arial");

  mem.SetMapMode(MM_TWIPS);
  CFont twips;
  ASSERT_TRUE(twips.CreatePointFont(100, "Arial", &mem));
  ASSERT_GT(twips.GetLogFont(&lf), 0);
  // Whole device pixels first (as the font is drawn), then twips; negative
  // whatever the direction of y.
  EXPECT_EQ(lf.lfHeight, -MulDiv(MulDiv(dpi, 10, 72), 1440, dpi));
  // 10 points are exactly 200 twips, but rounding to whole pixels moves the result by up to a
  // pixel. At 96 dpi, 13 pixels give 195 twips, within the tolerance of 15.
  EXPECT_NEAR(lf.lfHeight, -200, 1440 / dpi);

  CFont screen;
  ASSERT_TRUE(screen.CreatePointFont(120, "Arial"));
  ASSERT_GT(screen.GetLogFont(&lf), 0);
  EXPECT_EQ(lf.lfHeight, -MulDiv(dpi, 12, 72)) << "the screen's size without a DC";

  // Text is measured with the selected font. The old one must go back in at the end, since screen
  // is declared after mem and destroyed before it.
  CFont* old = mem.SelectObject(&screen);
  TEXTMETRIC tm;
  ASSERT_TRUE(mem.GetTextMetrics(&tm));
  EXPECT_GT(tm.tmHeight, 0);
  CSize extent = mem.GetTextExtent("WWW", 3);
  EXPECT_GT(extent.cx, 0);
  EXPECT_EQ(mem.GetTextExtent(CString("WWW")), extent);
  mem.SelectObject(old);
}

TEST_F(DcTest, HandleMapsAndOwnership) {
  HPEN raw = CreatePen(PS_DASH, 1, kRed);
  CPen* temp = CPen::FromHandle(raw);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CPen::FromHandle(raw), temp) << "one temporary per handle";
  EXPECT_TRUE(temp->IsKindOf(RUNTIME_CLASS(CPen)));
  // The same handle asked for through the base class gives an object that is not a CPen, so the
  // class asked for counts as well as the handle.
  CGdiObject* as_object = CGdiObject::FromHandle(win::ToObj(raw));
  EXPECT_FALSE(as_object->IsKindOf(RUNTIME_CLASS(CPen))) << "asked for as a plain GDI object";
  // temp and as_object are gone after this call and must not be used again, while raw stays valid.
  CGdiObject::DeleteTempMap();
  EXPECT_EQ(GetObjectType(win::ToObj(raw)), OBJ_PEN) << "a temporary never deletes its handle";

  HGDIOBJ owned;
  {
    CPen pen;
    EXPECT_TRUE(pen.Attach(win::ToObj(raw)));
    CPen second;
    EXPECT_FALSE(second.Attach(win::ToObj(raw))) << "a handle has one owner";
    EXPECT_EQ(CPen::FromHandle(raw), &pen);
    // The value is kept outside the block because pen's destructor deletes the handle, and the
    // checks below ask what became of it.
    owned = pen.m_hObject;
  }
  EXPECT_EQ(GetObjectType(owned), 0) << "the owner deleted it";
  EXPECT_EQ(CPen::FromHandle(win::FromObj<HPEN>(owned)), nullptr) << "no object for a deleted handle";
  EXPECT_EQ(CPen::FromHandle(HPEN{}), nullptr);

  CBrush kept(kRed);
  HBRUSH h = kept;
  EXPECT_EQ(kept.Detach(), win::ToObj(h));
  EXPECT_EQ(kept.m_hObject, HGDIOBJ{});
  // After Detach the object holds nothing, so there is nothing to delete and the answer is FALSE.
  EXPECT_FALSE(kept.DeleteObject());
  EXPECT_EQ(GetObjectType(win::ToObj(h)), OBJ_BRUSH) << "detached, so not deleted";
  // Detach handed the brush to the test, which has to delete it itself.
  DeleteObject(h);

  {
    CBrush stock;
    CBrush same;
    EXPECT_TRUE(stock.CreateStockObject(GRAY_BRUSH));
    EXPECT_TRUE(same.CreateStockObject(GRAY_BRUSH)) << "stock objects are shared";
    EXPECT_FALSE(stock.CreateStockObject(WHITE_BRUSH)) << "already holds one";
    EXPECT_FALSE(stock.CreateStockObject(9999));
  }
  EXPECT_EQ(GetObjectType(win::ToObj(GetStockBrush(GRAY_BRUSH))), OBJ_BRUSH) << "never deleted";

  // A DC made elsewhere is found as a temporary CDC and left to its maker.
  HDC other = CreateCompatibleDC(HDC{});
  CDC* dc = CDC::FromHandle(other);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->m_hAttribDC, other);
  // dc is no longer valid after this. Only the wrapper goes, so the test still has to call
  // DeleteDC on other, or the count in TearDown would be one too high.
  CDC::DeleteTempMap();
  EXPECT_GT(GetDeviceCaps(other, LOGPIXELSY), 0) << "still alive";
  EXPECT_TRUE(DeleteDC(other));

  {
    CDC created;
    ASSERT_TRUE(created.CreateCompatibleDC(nullptr));
    EXPECT_EQ(CDC::FromHandle(created.m_hDC), &created);
  }  // deleted with its object: TearDown checks the count
}

TEST_F(DcTest, ScopedDcsOfNoWindowThrow) {
  HWND gone = CreateWindow("STATIC", "x", 0, 0, 0, 10, 10, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  ASSERT_TRUE(gone);
  // The object is fetched while the window still exists. A null CWnd would not do for this test,
  // as CClientDC takes that for the screen, so a destroyed window is needed to make the
  // constructors fail.
  CWnd* wnd = CWnd::FromHandle(gone);
  DestroyWindow(gone);
  EXPECT_THROW(CClientDC dc(wnd), CResourceException);
  EXPECT_THROW(CWindowDC dc(wnd), CResourceException);
  EXPECT_THROW(CPaintDC dc(wnd), CResourceException);
  // A constructor has no result to return, so it reports the failure by throwing.
  EXPECT_THROW(CPen(99, 1, kRed), CResourceException) << "a pen of an unknown style is not made";
  CPen pen;
  EXPECT_FALSE(pen.CreatePen(99, 1, kRed)) << "the create call answers FALSE instead";
}
