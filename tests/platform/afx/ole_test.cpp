// The container side of embedded objects against the real chart controls:
// a client item created by class id, its properties and data set through
// the dispatch driver, drawing, the verbs and their states, close, extent,
// change notifications and item position; the driver's exceptions; the font
// holder; and the rectangle tracker's looks, handles, hits and cursors.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/afx/fontholder.h"
#include "platform/afx/olecli.h"
#include "platform/afx/oledisp.h"
#include "platform/afx/oledoc.h"
#include "platform/afx/olestart.h"
#include "platform/afx/tracker.h"
#include "platform/afx/view.h"
#include "platform/charts/chartctl.h"
#include "platform/charts/chartdata.h"
#include "platform/win/cursor.h"
#include "platform/win/memory.h"
#include "platform/win/regdb.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"

namespace {

// Drives chart controls through the container classes and checks each step from outside: by the
// notes an item records, the chart's model, or the calls recorded on a bitmap. A client item
// belongs to its document and passes from empty to loaded, active and UI active, then back to
// loaded on Close. The fixture registers the controls and starts OLE before a test, and afterwards
// expects no live control, so each test must give back its references. The later tests cover
// start-up, the font holder and the tracker without that fixture. kNobody is a class id with no
// control registered, for the failing cases.
constexpr CLSID kNobody{0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};

class CItemView : public CView {
 public:
  void OnDraw(CDC*) override {}
};

// One OnChange call as received; what param means depends on code, such as the new state for
// OLE_CHANGED_STATE or the aspect for OLE_CHANGED_ASPECT.
struct Note {
  OLE_NOTIFICATION code;
  DWORD param;
};

class CTestItem : public COleClientItem {
 public:
  using COleClientItem::COleClientItem;
  std::vector<Note> notes;
  std::vector<CRect> moves;
  int activations = 0, ui_activations = 0;
  // The position reported to the object when it asks: 300 wide and 200 high.
  CRect place{10, 20, 310, 220};
  void OnChange(OLE_NOTIFICATION code, DWORD param) override { notes.push_back({code, param}); }
  void OnGetItemPosition(CRect& pos) override { pos = place; }
  // The place is recorded before the base class handles the move, and the base's result is what
  // the caller gets.
  BOOL OnChangeItemPosition(const CRect& pos) override {
    moves.push_back(pos);
    return COleClientItem::OnChangeItemPosition(pos);
  }
  void OnActivate() override { ++activations; }
  void OnActivateUI() override { ++ui_activations; }
  int Count(OLE_NOTIFICATION code) const {
    int n = 0;
    // The comparison gives 0 or 1, so the sum is the number of matching notes.
    for (const Note& x : notes) n += x.code == code;
    return n;
  }
};

// A row CHARTDATA block of four items.
HGLOBAL RowBlock() {
  // Zero-filled memory leaves every field not written below at zero. The caller owns the returned
  // handle and must free it.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, chartdata::kSize);
  // The guard unlocks the block when the function returns, so the caller gets it unlocked.
  win::GlobalLockGuard lock(h);
  const float values[] = {9, 9, 5, 1};
  le::put(lock.data(), chartdata::kCount, 4);
  le::put(lock.data(), chartdata::kKind, chartdata::kKindRow);
  for (int i = 0; i < 4; ++i) {
    // ItemField turns an item index and a field into an offset within the block.
    chartdata::PutFloat(lock.data(), chartdata::ItemField(i, chartdata::kItemValue), values[i]);
    le::put_text(lock.data(), chartdata::ItemField(i, chartdata::kItemName), "item");
  }
  le::put_text(lock.data(), chartdata::kText, "06/05/24");
  return h;
}

class OleContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registrations left by an earlier test would otherwise decide which class ids can be created.
    win::ClearRegistrationTable();
    charts::RegisterChartControls();
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    parent_ = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    // Not deleted in TearDown: a CView deletes itself when its window is destroyed, and destroying
    // the parent destroys this child window too.
    view_ = new CItemView;
    ASSERT_TRUE(view_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300},
                              CWnd::FromHandle(parent_), 1));
  }
  void TearDown() override {
    DestroyWindow(parent_);
    // A reference kept by a test would leave its control alive and show up here.
    EXPECT_EQ(charts::LiveChartControls(), 0u);
    OleUninitialize();
  }
  HWND parent_;
  CItemView* view_ = nullptr;
};

TEST_F(OleContainerTest, AClientItemHostsAChartControl) {
  COleDocument doc;
  // The constructor adds the item to the document, which then owns it; it must come from new.
  auto* item = new CTestItem(&doc);
  EXPECT_EQ(doc.ItemCount(), 1);
  // A failed creation leaves the item empty but usable, so the same item succeeds with a real
  // class id below.
  EXPECT_FALSE(item->CreateNewItem(kNobody)) << "no built-in class";
  EXPECT_EQ(item->GetItemState(), COleClientItem::emptyState);
  ASSERT_TRUE(item->CreateNewItem(charts::kPieClsid));
  EXPECT_EQ(item->GetItemState(), COleClientItem::loadedState);
  EXPECT_EQ(item->GetMiscStatus(), 0x20180u);
  EXPECT_EQ(item->GetType(), OT_EMBEDDED);
  CSize extent;
  ASSERT_TRUE(item->GetExtent(&extent));
  EXPECT_EQ(extent, CSize(charts::kDefaultExtent));
  EXPECT_TRUE(item->SetExtent(CSize(5000, 2500)));
  item->GetExtent(&extent);
  EXPECT_EQ(extent, CSize(5000, 2500));
  win::ComPtr<IOleClientSite> site;
  item->m_lpObject->GetClientSite(site.Out());
  EXPECT_EQ(site.get(), item->GetClientSite());

  // The properties and the data through the dispatch driver.
  IDispatch* d = nullptr;
  ASSERT_EQ(item->m_lpObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
  COleDispatchDriver driver;
  // The driver takes over the reference from QueryInterface, so d is not released here;
  // ReleaseDispatch gives it back near the end.
  driver.AttachDispatch(d);
  CFontHolder font(nullptr);
  FONTDESC fd;
  fd.lpstrName = "Arial";
  // A currency value counts ten-thousandths, so 80000 is a font size of 8 points.
  fd.cySize.int64 = 80000;
  font.InitializeFont(&fd);
  IDispatch* font_disp = font.GetFontDispatch();
  ASSERT_NE(font_disp, nullptr);
  driver.SetProperty(DISPID_BACKCOLOR, VT_I4, LONG{0xC0C0C0});
  driver.SetProperty(DISPID_FORECOLOR, VT_I4, LONG{0});
  driver.SetProperty(DISPID_CAPTION, VT_BSTR, "Graph");
  driver.SetProperty(DISPID_FONT, VT_DISPATCH, font_disp);
  // The control holds its own reference by now, so the one from GetFontDispatch can go.
  font_disp->Release();
  HGLOBAL block = RowBlock();
  // Starts at -1 so that the 0 expected below must have been written by the call.
  short result = -1;
  driver.InvokeHelper(charts::kDispChartData, DISPATCH_METHOD, VT_I2, &result, VTS_I2, int{block.raw()});
  // Freed before the model is examined: the control must have taken the values out of the block
  // during the call.
  GlobalFree(block);
  EXPECT_EQ(result, 0);
  // Four properties and one data call make five changes.
  EXPECT_EQ(item->Count(OLE_CHANGED), 5) << "each change reaches the item";
  EXPECT_EQ(item->notes.back().param, DVASPECT_CONTENT);
  CString caption;
  driver.GetProperty(DISPID_CAPTION, VT_BSTR, &caption);
  EXPECT_EQ(caption, "Graph");
  LONG back = 0;
  driver.GetProperty(DISPID_BACKCOLOR, VT_I4, &back);
  EXPECT_EQ(back, 0xC0C0C0);
  const charts::ChartModel* model = charts::ChartModelOf(item->m_lpObject);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->items.size(), 4u);
  EXPECT_EQ(model->font.face, "Arial");

  // Drawing into a DC and a rectangle.
  CDC mem;
  // A null DC gives a memory DC compatible with the screen. It needs a bitmap selected before
  // anything drawn can be recorded.
  mem.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateBitmap(400, 300, 1, 32, nullptr);
  CBitmap* old = mem.SelectObject(&bmp);
  const CRect bounds(0, 0, 400, 300);
  EXPECT_TRUE(item->Draw(&mem, &bounds));
  // One pie slice for each of the block's four items.
  EXPECT_EQ(win::BitmapRecording(bmp)->OfKind(win::CallKind::kPie).size(), 4u);
  // The bitmap object is destroyed before the DC, and GDI does not delete a bitmap that is still
  // selected.
  mem.SelectObject(old);

  // Verbs: shown in place, then with its user interface; closed to loaded.
  item->notes.clear();
  EXPECT_TRUE(item->DoVerb(OLEIVERB_SHOW, view_));
  EXPECT_EQ(item->GetItemState(), COleClientItem::activeState);
  EXPECT_EQ(item->activations, 1);
  EXPECT_EQ(item->GetActiveView(), view_);
  EXPECT_EQ(doc.GetInPlaceActiveItem(view_), item);
  EXPECT_TRUE(item->DoVerb(OLEIVERB_PRIMARY, view_));
  EXPECT_EQ(item->GetItemState(), COleClientItem::activeUIState);
  EXPECT_EQ(item->ui_activations, 1);
  // The object moves itself: the item hears its new place.
  auto ip_site = win::QueryAs<IOleInPlaceSite>(item->GetClientSite(), IID_IOleInPlaceSite);
  const RECT moved{5, 5, 105, 55};
  EXPECT_EQ(ip_site->OnPosRectChange(&moved), S_OK);
  ASSERT_EQ(item->moves.size(), 1u);
  EXPECT_EQ(item->moves[0], CRect(moved));
  item->Close();
  EXPECT_EQ(item->GetItemState(), COleClientItem::loadedState);
  EXPECT_EQ(doc.GetInPlaceActiveItem(view_), nullptr);
  EXPECT_EQ(item->Count(OLE_CLOSED), 1);
  std::vector<DWORD> states;
  for (const Note& n : item->notes)
    if (n.code == OLE_CHANGED_STATE) states.push_back(n.param);
  // Close does not jump straight to loaded: the user interface goes first, which reports
  // activeState a second time.
  EXPECT_EQ(states, (std::vector<DWORD>{COleClientItem::activeState, COleClientItem::activeUIState,
                                        COleClientItem::activeState, COleClientItem::loadedState}));
  EXPECT_FALSE(item->DoVerb(3, view_)) << "a verb the object does not have";
  item->notes.clear();
  item->SetDrawAspect(DVASPECT_ICON);
  ASSERT_EQ(item->notes.size(), 1u);
  EXPECT_EQ(item->notes[0].code, OLE_CHANGED_ASPECT);
  EXPECT_EQ(item->notes[0].param, DVASPECT_ICON);
  EXPECT_FALSE(item->Draw(&mem, &bounds)) << "the chart draws its content only";

  // These references go before the item is deleted, or they would keep the control alive.
  driver.ReleaseDispatch();
  ip_site.Reset();
  site.Reset();
  item->Delete();
  EXPECT_EQ(doc.ItemCount(), 0);
}

// The document is on the heap so that its deletion is a step of the test, with the live controls
// counted on both sides of it.
TEST_F(OleContainerTest, ItemsLeftInTheDocumentGoWithIt) {
  auto* doc = new COleDocument;
  auto* a = new CTestItem(doc);
  auto* b = new CTestItem(doc);
  ASSERT_TRUE(a->CreateNewItem(charts::kBarClsid));
  ASSERT_TRUE(b->CreateNewItem(charts::kLineClsid));
  // Each GetNextClientItem call moves pos forward, in the order the items were created. After the
  // last one the call returns null.
  POSITION pos = doc->GetStartPosition();
  EXPECT_EQ(doc->GetNextClientItem(pos), a);
  EXPECT_EQ(doc->GetNextClientItem(pos), b);
  EXPECT_EQ(doc->GetNextClientItem(pos), nullptr);
  EXPECT_EQ(charts::LiveChartControls(), 2u);
  delete doc;
  EXPECT_EQ(charts::LiveChartControls(), 0u);
}

// Every row must throw a COleException with its own status code. The driver for most rows is a
// bare control, created without a client item or site.
TEST_F(OleContainerTest, FailedCallsThrowOleExceptions) {
  COleDispatchDriver driver;
  ASSERT_TRUE(driver.CreateDispatch(charts::kBarClsid));
  COleException error;
  COleDispatchDriver none;
  // Given an exception object, CreateDispatch reports failure by returning FALSE and filling it
  // in, instead of throwing.
  EXPECT_FALSE(none.CreateDispatch(kNobody, &error));
  EXPECT_EQ(error.m_sc, REGDB_E_CLASSNOTREG);

  struct Case {
    const char* what;
    std::function<void()> call;
    LONG sc;
  } cases[] = {
      {"no such block",
       [&] {
         short r;
         // No block was allocated under this handle, so the control's own error has to come back
         // through the driver.
         driver.InvokeHelper(charts::kDispChartData, DISPATCH_METHOD, VT_I2, &r, VTS_I2, 0x7777);
       },
       E_HANDLE},
      {"a caption that is a number", [&] { driver.SetProperty(DISPID_CAPTION, VT_I4, LONG{5}); }, DISP_E_TYPEMISMATCH},
      {"no such property",
       [&] {
         LONG v;
         driver.GetProperty(77, VT_I4, &v);
       },
       DISP_E_MEMBERNOTFOUND},
      {"a colour read as a text",
       [&] {
         CString s;
         driver.GetProperty(DISPID_BACKCOLOR, VT_BSTR, &s);
       },
       DISP_E_TYPEMISMATCH},
      {"no dispatch at all", [&] { none.SetProperty(DISPID_BACKCOLOR, VT_I4, LONG{0}); }, E_POINTER},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached when the call returns normally, which would otherwise pass without notice.
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const COleException& e) {
      EXPECT_EQ(e.m_sc, c.sc) << c.what;
      // Process turns an exception into a status code: an OLE exception keeps its own, a memory
      // exception gives E_OUTOFMEMORY and the user exception below gives E_UNEXPECTED.
      EXPECT_EQ(COleException::Process(&e), c.sc);
    }
  }
  const CMemoryException memory;
  EXPECT_EQ(COleException::Process(&memory), E_OUTOFMEMORY);
  const CUserException user;
  EXPECT_EQ(COleException::Process(&user), E_UNEXPECTED);
}

// The failing start comes first, on a cleared table, to show that registration happens after OLE
// has started and not before.
TEST(OleStartupTest, StartsTheRunTimeAndRegistersTheBuiltInControls) {
  win::ClearRegistrationTable();
  win::SetOleInitializeFails(true);
  EXPECT_FALSE(AfxOleStartup());
  // The switch is global, so it must be put back before the second start can succeed.
  win::SetOleInitializeFails(false);
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(charts::kPieProgId, &clsid), CO_E_CLASSSTRING) << "nothing registered on failure";
  ASSERT_TRUE(AfxOleStartup());
  EXPECT_TRUE(win::OleInitialized());
  for (const char* prog_id : {charts::kPieProgId, charts::kLineProgId, charts::kBarProgId})
    EXPECT_EQ(CLSIDFromProgID(prog_id, &clsid), S_OK) << prog_id;
  AfxOleShutdown();
  EXPECT_FALSE(win::OleInitialized());
}

TEST(FontHolderTest, HoldsAFontAndHandsOutItsDispatch) {
  CFontHolder holder(nullptr);
  EXPECT_EQ(holder.GetFontDispatch(), nullptr);
  FONTDESC fd;
  fd.lpstrName = "Arial";
  fd.cySize.int64 = 80000;
  fd.sWeight = 400;
  holder.InitializeFont(&fd);
  IDispatch* d = holder.GetFontDispatch();
  ASSERT_NE(d, nullptr);
  // The query adds a reference of its own, so d can be released at once while font stays valid.
  auto font = win::QueryAs<IFont>(d, IID_IFont);
  d->Release();
  BSTR name = nullptr;
  font->get_Name(&name);
  EXPECT_STREQ(name, "Arial");
  // The string returned by get_Name belongs to the caller and has to be freed after each call.
  SysFreeString(name);
  holder.ReleaseFont();
  EXPECT_EQ(holder.GetFontDispatch(), nullptr);
  CY size;
  font->get_Size(&size);
  EXPECT_EQ(size.int64, 80000) << "a reference of the caller's outlives the holder's";

  // Without a description the holder falls back to a default font, whose name is checked below.
  holder.InitializeFont();
  font = win::QueryAs<IFont>(holder.m_pFont, IID_IFont);
  font->get_Name(&name);
  EXPECT_STREQ(name, "MS Sans Serif");
  SysFreeString(name);
}

// Handles are four pixels square, so inside the rectangle the top left one covers 100 to 104 and
// the right ones 196 to 200 across. The sample points 101 and 198 fall within them.
TEST(RectTrackerTest, HandlesHitsAndCursors) {
  CRectTracker t(CRect(100, 100, 200, 160), CRectTracker::solidLine | CRectTracker::resizeInside);
  struct Case {
    CPoint at;
    int hit;
    win::CursorShape cursor;
  } cases[] = {
      {{101, 101}, CRectTracker::hitTopLeft, win::CursorShape::kSizeNWSE},
      {{198, 101}, CRectTracker::hitTopRight, win::CursorShape::kSizeNESW},
      {{198, 158}, CRectTracker::hitBottomRight, win::CursorShape::kSizeNWSE},
      {{101, 158}, CRectTracker::hitBottomLeft, win::CursorShape::kSizeNESW},
      {{150, 101}, CRectTracker::hitTop, win::CursorShape::kSizeNS},
      {{198, 130}, CRectTracker::hitRight, win::CursorShape::kSizeWE},
      {{150, 158}, CRectTracker::hitBottom, win::CursorShape::kSizeNS},
      {{101, 130}, CRectTracker::hitLeft, win::CursorShape::kSizeWE},
      {{150, 130}, CRectTracker::hitMiddle, win::CursorShape::kSize},
      {{300, 130}, CRectTracker::hitNothing, win::CursorShape::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;
    // Clearing the cursor first keeps one left by the previous row from satisfying the check.
    SetCursor(HCURSOR{});
    // Returns FALSE for hitNothing, so the caller can set a cursor of its own.
    EXPECT_EQ(t.SetCursor(nullptr, static_cast<UINT>(c.hit)), c.hit != CRectTracker::hitNothing);
    if (c.hit != CRectTracker::hitNothing) {
      EXPECT_EQ(win::ShapeOf(GetCursor()), c.cursor) << c.hit;
    }
  }
  // Outside handles sit beyond the rectangle; a flipped rectangle names its
  // handles as seen.
  CRect h;
  t.m_nStyle = CRectTracker::resizeOutside;
  t.GetHandleRect(CRectTracker::hitTopLeft, &h);
  // The handle ends at the corner and starts at 100 - 4 = 96.
  EXPECT_EQ(h, CRect(96, 96, 100, 100));
  CRect whole;
  t.GetTrueRect(&whole);
  // The true rectangle includes the handles: 100 - 4 on the left and top, 200 + 4 = 204 and 160 +
  // 4 = 164 on the right and bottom.
  EXPECT_EQ(whole, CRect(96, 96, 204, 164));
  // Left is 200 and right is 100, so the stored left edge is seen on the right. Top and bottom are
  // in order, so their names stay.
  CRectTracker flipped(CRect(200, 100, 100, 160), CRectTracker::resizeInside);
  EXPECT_EQ(flipped.NormalizeHit(CRectTracker::hitTopLeft), CRectTracker::hitTopRight);
  EXPECT_EQ(flipped.NormalizeHit(CRectTracker::hitLeft), CRectTracker::hitRight);
}

// Looks are judged by counting recorded calls: outlines as rectangles, handles and hatching as
// fills told apart by brush style. The eight solid fills are the eight handles.
TEST(RectTrackerTest, TheStylesDrawTheirLooks) {
  struct Case {
    UINT style;
    int rectangles;
    UINT pen_style;
    int hatched_fills;
    int solid_fills;
  } cases[] = {
      {CRectTracker::solidLine, 1, PS_SOLID, 0, 0},
      {CRectTracker::dottedLine, 1, PS_DOT, 0, 0},
      {CRectTracker::solidLine | CRectTracker::hatchedBorder, 1, PS_SOLID, 4, 0},
      {CRectTracker::hatchInside, 0, 0, 1, 0},
      {CRectTracker::solidLine | CRectTracker::resizeInside, 1, PS_SOLID, 0, 8},
  };
  for (const Case& c : cases) {
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    // A new bitmap for each row starts with an empty recording, so calls from another style cannot
    // be counted.
    CBitmap bmp;
    bmp.CreateBitmap(300, 200, 1, 32, nullptr);
    CBitmap* old = mem.SelectObject(&bmp);
    CRectTracker(CRect(50, 50, 150, 120), c.style).Draw(&mem);
    const win::Recording& rec = *win::BitmapRecording(bmp);
    const auto rects = rec.OfKind(win::CallKind::kRectangle);
    ASSERT_EQ(static_cast<int>(rects.size()), c.rectangles) << c.style;
    // hatchInside alone draws no outline, so its pen_style of 0 is never compared.
    if (!rects.empty()) {
      EXPECT_EQ(rects[0]->pen.style, c.pen_style) << c.style;
      // The item starts at 50, so the outline is drawn one pixel outside it.
      EXPECT_EQ(rects[0]->rect.left, 49) << "just outside the item";
    }
    int hatched = 0, solid = 0;
    for (const win::Call* f : rec.OfKind(win::CallKind::kFillRect)) {
      hatched += f->brush.style == BS_HATCHED;
      solid += f->brush.style == BS_SOLID;
    }
    EXPECT_EQ(hatched, c.hatched_fills) << c.style;
    EXPECT_EQ(solid, c.solid_fills) << c.style;
    mem.SelectObject(old);
  }
}

}  // namespace
