// Font objects: a font described by face, size in points, weight, character
// set and style, handed between a container and its controls as an
// interface (the controls run time's standard font).
//
// OleCreateFontIndirect makes one from a FONTDESC. It offers IFont (every
// attribute, read and set) and IDispatch over the same attributes, by the
// standard member ids (Name 0 as BSTR, Bold 3, Italic 4, Underline 5,
// Strikethrough 6 as BOOL, Weight 7 and Charset 8 as I2); the size, a
// currency value in points, is read and set through IFont only. A control
// that draws with the font makes its own GDI font from these attributes,
// scaled for the DC it draws on. One thread only.
#pragma once

#include <cstdint>

#include "platform/win/ole.h"

// A currency value: units of 1/10000.
struct CY {
  std::int64_t int64 = 0;
};

struct FONTDESC {
  UINT cbSizeofstruct = sizeof(FONTDESC);
  const char* lpstrName = nullptr;
  CY cySize;  // points
  SHORT sWeight = 400;
  SHORT sCharset = 0;
  BOOL fItalic = FALSE;
  BOOL fUnderline = FALSE;
  BOOL fStrikethrough = FALSE;
};

constexpr DISPID DISPID_FONT_NAME = 0;
constexpr DISPID DISPID_FONT_SIZE = 2;
constexpr DISPID DISPID_FONT_BOLD = 3;
constexpr DISPID DISPID_FONT_ITALIC = 4;
constexpr DISPID DISPID_FONT_UNDER = 5;
constexpr DISPID DISPID_FONT_STRIKE = 6;
constexpr DISPID DISPID_FONT_WEIGHT = 7;
constexpr DISPID DISPID_FONT_CHARSET = 8;

// {BEF6E002-A874-101A-8BBA-00AA00300CAB}
inline constexpr IID IID_IFont{0xBEF6E002, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
// {BEF6E003-A874-101A-8BBA-00AA00300CAB}
inline constexpr IID IID_IFontDisp{0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

struct IFont : IUnknown {
  // A new BSTR the caller frees.
  virtual HRESULT get_Name(BSTR* out) = 0;
  virtual HRESULT put_Name(const char* name) = 0;
  virtual HRESULT get_Size(CY* out) = 0;
  virtual HRESULT put_Size(CY size) = 0;
  // Bold: a weight of 550 or more; setting it makes the weight 700 or 400.
  virtual HRESULT get_Bold(BOOL* out) = 0;
  virtual HRESULT put_Bold(BOOL bold) = 0;
  virtual HRESULT get_Italic(BOOL* out) = 0;
  virtual HRESULT put_Italic(BOOL italic) = 0;
  virtual HRESULT get_Underline(BOOL* out) = 0;
  virtual HRESULT put_Underline(BOOL underline) = 0;
  virtual HRESULT get_Strikethrough(BOOL* out) = 0;
  virtual HRESULT put_Strikethrough(BOOL strike) = 0;
  virtual HRESULT get_Weight(SHORT* out) = 0;
  virtual HRESULT put_Weight(SHORT weight) = 0;
  virtual HRESULT get_Charset(SHORT* out) = 0;
  virtual HRESULT put_Charset(SHORT charset) = 0;
  // A new font object with the same attributes.
  virtual HRESULT Clone(IFont** out) = 0;

 protected:
  ~IFont() = default;
};

// A new font object, answered as iid (IID_IFont, IID_IFontDisp,
// IID_IDispatch or IID_IUnknown). E_POINTER for a null description.
HRESULT OleCreateFontIndirect(const FONTDESC* desc, REFIID iid, void** out);
