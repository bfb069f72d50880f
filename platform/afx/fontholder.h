// CFontHolder: the controls run time's holder of a font object.
//
// A container or a control keeps its font as a font object (olefont.h)
// inside a holder: InitializeFont makes it from a FONTDESC (or takes a copy
// of another font's dispatch), GetFontDispatch hands out its IDispatch with
// a reference of the caller's, ReleaseFont lets it go (and so does the
// holder's destructor). The notify sink given at construction is the one
// that would hear the font's changes; the holder keeps it for its owner
// and calls nothing on it. One thread only.
#pragma once

#include "platform/win/oleidl.h"
#include "platform/win/olefont.h"

class CFontHolder {
 public:
  explicit CFontHolder(IPropertyNotifySink* notify = nullptr) : m_pNotify(notify) {}
  ~CFontHolder() { ReleaseFont(); }
  CFontHolder(const CFontHolder&) = delete;
  CFontHolder& operator=(const CFontHolder&) = delete;

  // desc null: "MS Sans Serif", 8 points, weight 400. A font dispatch given
  // instead is cloned; the font stays empty when neither gives a font.
  void InitializeFont(const FONTDESC* desc = nullptr, IDispatch* font_disp = nullptr);
  void ReleaseFont();
  // The font's IDispatch with a new reference, null without a font.
  IDispatch* GetFontDispatch() const;

  IFont* m_pFont = nullptr;
  IPropertyNotifySink* m_pNotify;
};
