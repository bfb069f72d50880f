// The GDI object classes: their records, the handle map of GDI objects and
// the create calls.
#include "platform/afx/gdiobj.h"

#include <cstdlib>
#include <cstring>

#include "platform/afx/app.h"
#include "platform/afx/dc.h"
#include "platform/afx/except.h"
#include "platform/afx/handlemap.h"
#include "platform/win/bitmaprc.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)

namespace {

using GdiMap = afx_detail::HandleMap<CGdiObject, HGDIOBJ, &CGdiObject::m_hObject>;

GdiMap& gdi_map() {
  static GdiMap m;
  return m;
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

namespace {

// Null for a handle that is no GDI object (never created, or deleted).
template <class T>
T* from_handle(HGDIOBJ h) {
  return ::GetObjectType(h) ? gdi_map().FromHandle<T>(h) : nullptr;
}

}  // namespace

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) { return from_handle<CGdiObject>(h); }
CPen* CPen::FromHandle(HPEN h) { return from_handle<CPen>(win::ToObj(h)); }
CBrush* CBrush::FromHandle(HBRUSH h) { return from_handle<CBrush>(win::ToObj(h)); }
CFont* CFont::FromHandle(HFONT h) { return from_handle<CFont>(win::ToObj(h)); }
CBitmap* CBitmap::FromHandle(HBITMAP h) { return from_handle<CBitmap>(win::ToObj(h)); }

void CGdiObject::DeleteTempMap() { gdi_map().DeleteTemp(); }

BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (m_hObject) return FALSE;
  return gdi_map().Attach(h, this);
}

HGDIOBJ CGdiObject::Detach() { return gdi_map().Detach(this); }

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  return ::DeleteObject(Detach());
}

BOOL CGdiObject::AttachNew(HGDIOBJ h) {
  if (!h) return FALSE;
  if (Attach(h)) return TRUE;
  ::DeleteObject(h);
  return FALSE;
}

// Stock objects are shared: any number of objects may hold one, so it is
// not put in the handle map (FromHandle answers a temporary for it), and
// DeleteObject leaves it (the platform refuses to delete it).
BOOL CGdiObject::CreateStockObject(int index) {
  HGDIOBJ h = ::GetStockObject(index);
  if (!h || m_hObject) return FALSE;
  m_hObject = h;
  return TRUE;
}

CPen::CPen(UINT style, int width, COLORREF color) {
  if (!CreatePen(style, width, color)) AfxThrowResourceException();
}

BOOL CPen::CreatePen(UINT style, int width, COLORREF color) {
  return AttachNew(win::ToObj(::CreatePen(style, width, color)));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* pen) { return AttachNew(win::ToObj(::CreatePenIndirect(pen))); }

CBrush::CBrush(COLORREF color) {
  if (!CreateSolidBrush(color)) AfxThrowResourceException();
}

CBrush::CBrush(int hatch, COLORREF color) {
  if (!CreateHatchBrush(hatch, color)) AfxThrowResourceException();
}

BOOL CBrush::CreateSolidBrush(COLORREF color) { return AttachNew(win::ToObj(::CreateSolidBrush(color))); }

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) {
  return AttachNew(win::ToObj(::CreateHatchBrush(hatch, color)));
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush) {
  return AttachNew(win::ToObj(::CreateBrushIndirect(brush)));
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font) { return AttachNew(win::ToObj(::CreateFontIndirect(font))); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeout, BYTE charset, BYTE out_precision, BYTE clip_precision,
                       BYTE quality, BYTE pitch_and_family, const char* face) {
  return AttachNew(win::ToObj(::CreateFont(height, width, escapement, orientation, weight, italic, underline,
                                           strikeout, charset, out_precision, clip_precision, quality,
                                           pitch_and_family, face)));
}

BOOL CFont::CreatePointFont(int point_size, const char* face, CDC* dc) {
  LOGFONT lf;
  lf.lfHeight = point_size;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* font, CDC* dc) {
  if (!font) return FALSE;
  HDC hdc = dc ? dc->m_hAttribDC : ::GetDC(HWND{});
  if (!hdc) return FALSE;
  // Tenths of a point to device pixels, then to the DC's logical units (a
  // distance from the origin, so that the window origin does not count).
  POINT pts[2] = {{0, 0}, {0, ::MulDiv(::GetDeviceCaps(hdc, LOGPIXELSY), font->lfHeight, 720)}};
  ::DPtoLP(hdc, pts, 2);
  if (!dc) ::ReleaseDC(HWND{}, hdc);
  LOGFONT lf = *font;
  lf.lfHeight = -std::abs(pts[1].y - pts[0].y);
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(const char* name) {
  return AttachNew(win::ToObj(::LoadBitmap(AfxGetResourceHandle(), name)));
}
BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  return AttachNew(win::ToObj(::CreateBitmap(width, height, planes, bits_per_pixel, bits)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return AttachNew(win::ToObj(::CreateCompatibleBitmap(dc ? dc->m_hDC : HDC{}, width, height)));
}
