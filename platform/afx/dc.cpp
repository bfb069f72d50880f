// CDC and the scoped DCs: the DC handle map, creation, the object
// selection and the calls that convert between the platform's packed
// values and the class library's value types.
#include "platform/afx/dc.h"

#include "platform/afx/cstring.h"
#include "platform/afx/except.h"
#include "platform/afx/handlemap.h"
#include "platform/afx/wnd.h"

// Wraps device contexts as CDC objects tied to their handles through one handle map. Drawing and
// changes go to m_hDC and most queries to m_hAttribDC; Attach, Detach and FromHandle keep the two
// in step. A CDC that still holds a handle when destroyed deletes it, whereas the scoped DCs
// acquire theirs in the constructor, give it back to the window in the destructor and detach, so
// the base has nothing left to delete. Selection calls return the previously selected object for
// the caller to put back.
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

using DcMap = afx_detail::HandleMap<CDC, HDC, &CDC::m_hDC>;

// Built on first use, so it is ready even for a DC wrapped during static initialisation.
DcMap& dc_map() {
  static DcMap m;
  return m;
}

CPoint point_of(const POINT& p) { return CPoint(p); }

}  // namespace

CDC::~CDC() {
  if (m_hDC) DeleteDC();  // nothing is deleted for a window's DC
}

CDC* CDC::FromHandle(HDC hdc) {
  CDC* dc = dc_map().FromHandle<CDC>(hdc);
  // The map fills in only m_hDC; without this the queries on a wrapped handle would go to a null
  // DC.
  if (dc) dc->m_hAttribDC = dc->m_hDC;
  return dc;
}

void CDC::DeleteTempMap() { dc_map().DeleteTemp(); }

BOOL CDC::Attach(HDC hdc) {
  // An object that already holds a DC is refused before the map is touched, so its current handle
  // cannot be lost.
  if (m_hDC || !dc_map().Attach(hdc, this)) return FALSE;
  m_hAttribDC = hdc;
  return TRUE;
}

HDC CDC::Detach() {
  // The caller takes over the returned handle, and with it the duty to delete or release it.
  HDC h = dc_map().Detach(this);
  m_hAttribDC = HDC{};
  return h;
}

BOOL CDC::CreateDC(const char* driver, const char* device, const char* output, const void* init_data) {
  HDC h = ::CreateDC(driver, device, output, init_data);
  if (!h) return FALSE;
  // Once attached, the object owns the handle. If attaching fails nobody does, so it is deleted at
  // once; CreateIC and CreateCompatibleDC follow the same pattern.
  if (Attach(h)) return TRUE;
  ::DeleteDC(h);
  return FALSE;
}

BOOL CDC::CreateIC(const char* driver, const char* device, const char* output, const void* init_data) {
  HDC h = ::CreateIC(driver, device, output, init_data);
  if (!h) return FALSE;
  if (Attach(h)) return TRUE;
  ::DeleteDC(h);
  return FALSE;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  // A null source asks for a memory DC compatible with the screen.
  HDC h = ::CreateCompatibleDC(dc ? dc->m_hDC : HDC{});
  if (!h) return FALSE;
  if (Attach(h)) return TRUE;
  ::DeleteDC(h);
  return FALSE;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Detached first, so the map holds no entry for a dead handle whose value the system may hand
  // out again.
  return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

// ---- Objects

CPen* CDC::SelectObject(CPen* pen) {
  // The result wraps the pen that was selected before. Select it back before deleting the new pen,
  // since a pen should not be deleted while a DC uses it. The brush, font and bitmap versions work
  // alike.
  return CPen::FromHandle(win::FromObj<HPEN>(Select(pen ? pen->m_hObject : HGDIOBJ{})));
}

CBrush* CDC::SelectObject(CBrush* brush) {
  return CBrush::FromHandle(win::FromObj<HBRUSH>(Select(brush ? brush->m_hObject : HGDIOBJ{})));
}

CFont* CDC::SelectObject(CFont* font) {
  return CFont::FromHandle(win::FromObj<HFONT>(Select(font ? font->m_hObject : HGDIOBJ{})));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return CBitmap::FromHandle(win::FromObj<HBITMAP>(Select(bitmap ? bitmap->m_hObject : HGDIOBJ{})));
}

CGdiObject* CDC::SelectObject(CGdiObject* obj) {
  return CGdiObject::FromHandle(Select(obj ? obj->m_hObject : HGDIOBJ{}));
}

CGdiObject* CDC::SelectStockObject(int index) {
  HGDIOBJ stock = ::GetStockObject(index);
  // An index that yields no stock object leaves the current selection alone.
  if (!stock) return nullptr;
  return CGdiObject::FromHandle(Select(stock));
}

CPen* CDC::GetCurrentPen() const {
  return CPen::FromHandle(win::FromObj<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN)));
}
CBrush* CDC::GetCurrentBrush() const {
  return CBrush::FromHandle(win::FromObj<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const {
  return CFont::FromHandle(win::FromObj<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}
CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(win::FromObj<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

// ---- Mapping

CPoint CDC::SetWindowOrg(int x, int y) {
  // Receives the origin in force before the call, so a caller can restore it later; the other
  // setters, offsets and scalings return the old value in the same way.
  POINT old;
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return point_of(old);
}

CPoint CDC::SetViewportOrg(int x, int y) {
  POINT old;
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return point_of(old);
}

CSize CDC::SetWindowExt(int x, int y) {
  SIZE old;
  ::SetWindowExtEx(m_hDC, x, y, &old);
  return CSize(old);
}

CSize CDC::SetViewportExt(int x, int y) {
  SIZE old;
  ::SetViewportExtEx(m_hDC, x, y, &old);
  return CSize(old);
}

CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  POINT old;
  ::OffsetWindowOrgEx(m_hDC, dx, dy, &old);
  return point_of(old);
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  POINT old;
  ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
  return point_of(old);
}

CSize CDC::ScaleWindowExt(int xnum, int xdenom, int ynum, int ydenom) {
  SIZE old;
  ::ScaleWindowExtEx(m_hDC, xnum, xdenom, ynum, ydenom, &old);
  return CSize(old);
}

CSize CDC::ScaleViewportExt(int xnum, int xdenom, int ynum, int ydenom) {
  SIZE old;
  ::ScaleViewportExtEx(m_hDC, xnum, xdenom, ynum, ydenom, &old);
  return CSize(old);
}

CPoint CDC::GetWindowOrg() const {
  POINT p;
  ::GetWindowOrgEx(m_hAttribDC, &p);
  return point_of(p);
}

CPoint CDC::GetViewportOrg() const {
  POINT p;
  ::GetViewportOrgEx(m_hAttribDC, &p);
  return point_of(p);
}

CSize CDC::GetWindowExt() const {
  SIZE s;
  ::GetWindowExtEx(m_hAttribDC, &s);
  return CSize(s);
}

CSize CDC::GetViewportExt() const {
  SIZE s;
  ::GetViewportExtEx(m_hAttribDC, &s);
  return CSize(s);
}

void CDC::LPtoDP(RECT* rect) const {
  // Converts two opposite corners and does not reorder them. If the mapping flips the y axis at
  // the same scale, top 10 and bottom 50 become -10 and -50, so top may end up greater than
  // bottom.
  POINT pts[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  LPtoDP(pts, 2);
  *rect = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
}

void CDC::DPtoLP(RECT* rect) const {
  POINT pts[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  DPtoLP(pts, 2);
  *rect = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
}

// A size is a distance: converted as the difference of two points.
void CDC::LPtoDP(SIZE* size) const {
  // Subtracting the converted zero point cancels the origins. At a scale of 2 with the viewport
  // origin at 5,5, a size of 10 by 20 gives the points 5,5 and 25,45, hence 20 by 40.
  POINT pts[2] = {{0, 0}, {size->cx, size->cy}};
  LPtoDP(pts, 2);
  *size = SIZE{pts[1].x - pts[0].x, pts[1].y - pts[0].y};
}

void CDC::DPtoLP(SIZE* size) const {
  POINT pts[2] = {{0, 0}, {size->cx, size->cy}};
  DPtoLP(pts, 2);
  *size = SIZE{pts[1].x - pts[0].x, pts[1].y - pts[0].y};
}

// ---- Drawing and text

void CDC::FillRect(const RECT* r, CBrush* brush) {
  ::FillRect(m_hDC, r, brush ? static_cast<HBRUSH>(*brush) : HBRUSH{});
}

void CDC::FrameRect(const RECT* r, CBrush* brush) {
  ::FrameRect(m_hDC, r, brush ? static_cast<HBRUSH>(*brush) : HBRUSH{});
}

void CDC::FillSolidRect(const RECT* r, COLORREF color) {
  // An opaque text call with no characters fills the rectangle with the background colour, so no
  // brush has to be created. The old colour is put back for later text output.
  COLORREF old = ::SetBkColor(m_hDC, color);
  ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, r, "", 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  // Right and bottom are exclusive: x 10 with cx 5 fills columns 10 to 14.
  CRect r(x, y, x + cx, y + cy);
  FillSolidRect(&r, color);
}

void CDC::Draw3dRect(const RECT* r, COLORREF top_left, COLORREF bottom_right) {
  Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, top_left, bottom_right);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right) {
  // The first two strips stop one pixel short, leaving the top right and bottom left corners to
  // bottom_right. For 10 by 6 at 0,0 the top line covers x 0 to 8 and the left one y 0 to 4, while
  // the right and bottom lines run their full length.
  FillSolidRect(x, y, cx - 1, 1, top_left);
  FillSolidRect(x, y, 1, cy - 1, top_left);
  FillSolidRect(x + cx - 1, y, 1, cy, bottom_right);
  FillSolidRect(x, y + cy - 1, cx, 1, bottom_right);
}

// Passes the stored length, so no scan for a terminating NUL is needed.
BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }

BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* r, const CString& text, const int* dx) {
  return ExtTextOut(x, y, options, r, text, static_cast<UINT>(text.GetLength()), dx);
}

int CDC::DrawText(const CString& text, RECT* r, UINT format) { return DrawText(text, text.GetLength(), r, format); }

CSize CDC::GetTextExtent(const char* text, int count) const {
  // Measured with the font selected in the attribute DC, so select the font before asking.
  SIZE s;
  ::GetTextExtentPoint(m_hAttribDC, text, count, &s);
  return CSize(s);
}

CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }

// ---- Printing

int CDC::StartDoc(const char* document_name) {
  DOCINFO info;
  // StartDoc identifies the structure by its size, so this must be set before the call.
  info.cbSize = static_cast<int>(sizeof(DOCINFO));
  info.lpszDocName = document_name;
  return StartDoc(&info);
}

// ---- The scoped DCs

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(AfxSafeHwnd(wnd)) {
  HDC h = ::BeginPaint(m_hWnd, &m_ps);
  if (Attach(h)) return;
  // The destructor does not run when a constructor throws, so the paint begun above has to be
  // ended here.
  if (h) ::EndPaint(m_hWnd, &m_ps);
  AfxThrowResourceException();
}

CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  // EndPaint finds the DC in m_ps; detaching then keeps ~CDC from deleting a DC that belongs to
  // the window.
  Detach();
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(AfxSafeHwnd(wnd)) {
  // With a null window handle this is the DC of the whole screen.
  HDC h = ::GetDC(m_hWnd);
  if (Attach(h)) return;
  if (h) ::ReleaseDC(m_hWnd, h);
  AfxThrowResourceException();
}

// Detach supplies the handle and empties the object in one step, so the DC is released exactly
// once and ~CDC finds nothing to delete.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(AfxSafeHwnd(wnd)) {
  // Covers the whole window, caption and borders included, with 0,0 at its top left corner.
  HDC h = ::GetWindowDC(m_hWnd);
  if (Attach(h)) return;
  if (h) ::ReleaseDC(m_hWnd, h);
  AfxThrowResourceException();
}

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
