// The class library's device contexts: CDC over the platform's HDC
// (gdi.h), and the scoped DCs of a window: CPaintDC (BeginPaint/EndPaint,
// for WM_PAINT), CClientDC (GetDC/ReleaseDC) and CWindowDC
// (GetWindowDC/ReleaseDC).
//
// The members are the platform calls with the DC's handle put first and
// the class library's value types (CPoint, CSize, CRect, the CGdiObject
// kinds) in and out. A CDC deletes the DC it holds when destroyed (as
// DeleteDC; the platform deletes nothing for a window's DC, which the
// scoped DCs release themselves). SelectObject answers
// the object it replaced, as the owning object or a temporary one
// (handlemap.h). m_bPrinting is set by whoever hands the DC to printing
// code (the view's print loop); IsPrinting answers it. The scoped DCs throw
// CResourceException when the platform gives no DC for the window.
#pragma once

#include "platform/afx/gdiobj.h"
#include "platform/afx/geom.h"
#include "platform/afx/object.h"
#include "platform/win/gdi.h"
#include "platform/win/paint.h"

class CWnd;
class CString;

class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)

 public:
  HDC m_hDC;
  HDC m_hAttribDC;  // the same handle: the DC that is asked for attributes
  BOOL m_bPrinting = FALSE;

  CDC() = default;
  ~CDC() override;

  operator HDC() const { return m_hDC; }  // NOLINT: implicit, as the class library's
  HDC GetSafeHdc() const { return m_hDC; }
  static CDC* FromHandle(HDC hdc);
  // Deletes the temporary DC objects (their handles stay).
  static void DeleteTempMap();
  // FALSE when this object already has a DC or the DC has an owner.
  BOOL Attach(HDC hdc);
  HDC Detach();

  BOOL CreateDC(const char* driver, const char* device, const char* output, const void* init_data);
  BOOL CreateIC(const char* driver, const char* device, const char* output, const void* init_data);
  BOOL CreateCompatibleDC(CDC* dc);
  // Deletes a DC of CreateDC / CreateIC / CreateCompatibleDC (and detaches).
  BOOL DeleteDC();
  // The window of a DC from GetDC, GetWindowDC or BeginPaint, else null.
  CWnd* GetWindow() const;

  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hAttribDC, index); }
  BOOL IsPrinting() const { return m_bPrinting; }

  // ---- Objects
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectObject(CGdiObject* obj);
  // The stock object's previous holder; null for an unknown index.
  CGdiObject* SelectStockObject(int index);
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  // ---- State
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
  int SetROP2(int rop2) { return ::SetROP2(m_hDC, rop2); }
  int GetROP2() const { return ::GetROP2(m_hAttribDC); }
  int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
  int GetPolyFillMode() const { return ::GetPolyFillMode(m_hAttribDC); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  UINT GetTextAlign() const { return ::GetTextAlign(m_hAttribDC); }
  CPoint SetBrushOrg(int x, int y) { return CPoint(::SetBrushOrg(m_hDC, x, y)); }
  COLORREF GetNearestColor(COLORREF c) const { return ::GetNearestColor(m_hAttribDC, c); }

  // ---- Mapping (the previous values are answered)
  int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
  int GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  CSize SetWindowExt(int x, int y);
  CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
  CSize SetViewportExt(int x, int y);
  CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
  CPoint OffsetWindowOrg(int dx, int dy);
  CPoint OffsetViewportOrg(int dx, int dy);
  CSize ScaleWindowExt(int xnum, int xdenom, int ynum, int ydenom);
  CSize ScaleViewportExt(int xnum, int xdenom, int ynum, int ydenom);
  CPoint GetWindowOrg() const;
  CPoint GetViewportOrg() const;
  CSize GetWindowExt() const;
  CSize GetViewportExt() const;
  void LPtoDP(POINT* points, int count = 1) const { ::LPtoDP(m_hAttribDC, points, count); }
  void LPtoDP(RECT* rect) const;
  void LPtoDP(SIZE* size) const;
  void DPtoLP(POINT* points, int count = 1) const { ::DPtoLP(m_hAttribDC, points, count); }
  void DPtoLP(RECT* rect) const;
  void DPtoLP(SIZE* size) const;

  // ---- Clipping
  int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
  int IntersectClipRect(const RECT* r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
  int GetClipBox(RECT* out) const { return ::GetClipBox(m_hDC, out); }
  BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
  BOOL PtVisible(POINT p) const { return PtVisible(p.x, p.y); }
  BOOL RectVisible(const RECT* r) const { return ::RectVisible(m_hDC, r); }

  // ---- Drawing
  CPoint MoveTo(int x, int y) { return CPoint(::MoveTo(m_hDC, x, y)); }
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const { return CPoint(::GetCurrentPosition(m_hAttribDC)); }
  BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
  BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(const RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
  BOOL RoundRect(const RECT* r, POINT p) { return RoundRect(r->left, r->top, r->right, r->bottom, p.x, p.y); }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  BOOL Ellipse(const RECT* r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return ::Arc(m_hDC, l, t, r, b, x1, y1, x2, y2);
  }
  BOOL Arc(const RECT* r, POINT start, POINT end) {
    return Arc(r->left, r->top, r->right, r->bottom, start.x, start.y, end.x, end.y);
  }
  BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return ::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2);
  }
  BOOL Pie(const RECT* r, POINT start, POINT end) {
    return Pie(r->left, r->top, r->right, r->bottom, start.x, start.y, end.x, end.y);
  }
  BOOL Chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return ::Chord(m_hDC, l, t, r, b, x1, y1, x2, y2);
  }
  BOOL Chord(const RECT* r, POINT start, POINT end) {
    return Chord(r->left, r->top, r->right, r->bottom, start.x, start.y, end.x, end.y);
  }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  COLORREF SetPixel(POINT p, COLORREF c) { return SetPixel(p.x, p.y, c); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
  void FillRect(const RECT* r, CBrush* brush);
  void FrameRect(const RECT* r, CBrush* brush);
  void InvertRect(const RECT* r) { ::InvertRect(m_hDC, r); }
  void DrawFocusRect(const RECT* r) { ::DrawFocusRect(m_hDC, r); }
  // Fills with a colour (through the background colour, which it keeps).
  void FillSolidRect(const RECT* r, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  // A frame one pixel wide: top and left in one colour, bottom and right in
  // the other.
  void Draw3dRect(const RECT* r, COLORREF top_left, COLORREF bottom_right);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right);
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : HDC{}, sx, sy, rop);
  }
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : HDC{}, sx, sy, sw, sh, rop);
  }

  // ---- Text
  BOOL TextOut(int x, int y, const char* text, int count) { return ::TextOut(m_hDC, x, y, text, count); }
  BOOL TextOut(int x, int y, const CString& text);
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, const char* text, UINT count, const int* dx) {
    return ::ExtTextOut(m_hDC, x, y, options, r, text, count, dx);
  }
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, const CString& text, const int* dx);
  int DrawText(const char* text, int count, RECT* r, UINT format) { return ::DrawText(m_hDC, text, count, r, format); }
  int DrawText(const CString& text, RECT* r, UINT format);
  CSize GetTextExtent(const char* text, int count) const;
  CSize GetTextExtent(const CString& text) const;
  BOOL GetTextMetrics(TEXTMETRIC* out) const { return ::GetTextMetrics(m_hAttribDC, out); }
  int GetTextFace(int size, char* out) const { return ::GetTextFace(m_hAttribDC, size, out); }
  BOOL GetCharWidth(UINT first, UINT last, int* out) const { return ::GetCharWidth(m_hAttribDC, first, last, out); }

  // ---- Printing
  int StartDoc(const DOCINFO* info) { return ::StartDoc(m_hDC, info); }
  int StartDoc(const char* document_name);
  int StartPage() { return ::StartPage(m_hDC); }
  int EndPage() { return ::EndPage(m_hDC); }
  int EndDoc() { return ::EndDoc(m_hDC); }
  int AbortDoc() { return ::AbortDoc(m_hDC); }
  int SetAbortProc(ABORTPROC proc) { return ::SetAbortProc(m_hDC, proc); }
  int Escape(int code, int count, const void* in_data, void* out_data) {
    return ::Escape(m_hDC, code, count, in_data, out_data);
  }

 private:
  void SetHandles(HDC hdc) { m_hDC = m_hAttribDC = hdc; }
  HGDIOBJ Select(HGDIOBJ obj) { return ::SelectObject(m_hDC, obj); }
};

// The DC of one WM_PAINT: BeginPaint in the constructor, EndPaint in the
// destructor. m_ps is the paint structure (the update rectangle, the erase
// flag).
class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)

 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd;
};

// A DC of the window's client area (the screen's for a null window).
class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)

 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

// A DC of the whole window, frame included.
class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)

 public:
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};
