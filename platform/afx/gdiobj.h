// The class library's GDI objects: CGdiObject and its kinds CPen, CBrush,
// CFont and CBitmap, thin owners of the platform's GDI handles (gdi.h).
//
// An object owns the handle it created or attached and deletes it when it
// is destroyed (DeleteObject; the platform refuses while it is selected
// into a DC, so select the old object back first). Create calls answer
// FALSE when the platform makes nothing; the constructors that create at
// once throw CResourceException instead, as the class library does.
// FromHandle answers the object that owns a handle, or a temporary one
// (handlemap.h). Bitmaps are loaded by name from the resource module's
// registered bitmaps (platform/win/bitmaprc.h).
#pragma once

#include "platform/afx/object.h"
#include "platform/win/gdi.h"

class CDC;

class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)

 public:
  HGDIOBJ m_hObject;

  CGdiObject() = default;
  ~CGdiObject() override;

  operator HGDIOBJ() const { return m_hObject; }  // NOLINT: implicit, as the class library's
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  // The owning or a temporary object; null for a handle that is no GDI
  // object.
  static CGdiObject* FromHandle(HGDIOBJ h);
  // Deletes the temporary GDI objects (and lets their handles be).
  static void DeleteTempMap();

  // FALSE when this object already has a handle or the handle has an owner.
  BOOL Attach(HGDIOBJ h);
  HGDIOBJ Detach();
  // Deletes the handle; FALSE when there is none or the platform refuses
  // (the object lets go of it either way).
  BOOL DeleteObject();

  int GetObject(int count, void* out) const { return ::GetObject(m_hObject, count, out); }
  UINT GetObjectType() const { return static_cast<UINT>(::GetObjectType(m_hObject)); }
  // Takes a stock object (never deleted); FALSE for an unknown index.
  BOOL CreateStockObject(int index);
  BOOL UnrealizeObject() { return ::UnrealizeObject(m_hObject); }

 protected:
  // Attach for a handle a Create call just made (deleted when it cannot be).
  BOOL AttachNew(HGDIOBJ h);
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)

 public:
  CPen() = default;
  // Throws CResourceException when no pen can be made.
  CPen(UINT style, int width, COLORREF color);

  operator HPEN() const { return win::FromObj<HPEN>(m_hObject); }  // NOLINT: implicit
  static CPen* FromHandle(HPEN h);

  BOOL CreatePen(UINT style, int width, COLORREF color);
  BOOL CreatePenIndirect(const LOGPEN* pen);
  int GetLogPen(LOGPEN* out) const { return GetObject(static_cast<int>(sizeof(LOGPEN)), out); }
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)

 public:
  CBrush() = default;
  // Throw CResourceException when no brush can be made.
  explicit CBrush(COLORREF color);
  CBrush(int hatch, COLORREF color);

  operator HBRUSH() const { return win::FromObj<HBRUSH>(m_hObject); }  // NOLINT: implicit
  static CBrush* FromHandle(HBRUSH h);

  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateHatchBrush(int hatch, COLORREF color);
  BOOL CreateBrushIndirect(const LOGBRUSH* brush);
  int GetLogBrush(LOGBRUSH* out) const { return GetObject(static_cast<int>(sizeof(LOGBRUSH)), out); }
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)

 public:
  CFont() = default;

  operator HFONT() const { return win::FromObj<HFONT>(m_hObject); }  // NOLINT: implicit
  static CFont* FromHandle(HFONT h);

  BOOL CreateFontIndirect(const LOGFONT* font);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeout, BYTE charset, BYTE out_precision, BYTE clip_precision, BYTE quality,
                  BYTE pitch_and_family, const char* face);
  // A font of point_size tenths of a point in the face, sized for dc's
  // logical units (the screen's when dc is null).
  BOOL CreatePointFont(int point_size, const char* face, CDC* dc = nullptr);
  // The same from a LOGFONT whose lfHeight is in tenths of a point.
  BOOL CreatePointFontIndirect(const LOGFONT* font, CDC* dc = nullptr);
  int GetLogFont(LOGFONT* out) const { return GetObject(static_cast<int>(sizeof(LOGFONT)), out); }
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)

 public:
  CBitmap() = default;

  operator HBITMAP() const { return win::FromObj<HBITMAP>(m_hObject); }  // NOLINT: implicit
  static CBitmap* FromHandle(HBITMAP h);

  // A new bitmap of the resource module's registered image; FALSE (the
  // object stays empty) when there is none.
  BOOL LoadBitmap(const char* name);
  BOOL LoadBitmap(UINT id);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  // GetObject of the bitmap.
  int GetBitmap(BITMAP* out) const { return GetObject(static_cast<int>(sizeof(BITMAP)), out); }
};
