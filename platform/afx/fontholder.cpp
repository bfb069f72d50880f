// The font holder (fontholder.h).
#include "platform/afx/fontholder.h"

// Holds one font object reference, replacing the old one first; a font dispatch that cannot be
// cloned falls back to desc or the standard font.
void CFontHolder::InitializeFont(const FONTDESC* desc, IDispatch* font_disp) {
  ReleaseFont();
  if (font_disp) {
    auto other = win::QueryAs<IFont>(font_disp, IID_IFont);
    if (other && SUCCEEDED(other->Clone(&m_pFont))) return;
    m_pFont = nullptr;
  }
  FONTDESC standard;
  standard.lpstrName = "MS Sans Serif";
  // The size counts ten-thousandths of a point: 80000 / 10000 = 8.
  standard.cySize.int64 = 80000;
  if (FAILED(OleCreateFontIndirect(desc ? desc : &standard, IID_IFont, reinterpret_cast<void**>(&m_pFont))))
    m_pFont = nullptr;
}

void CFontHolder::ReleaseFont() {
  if (m_pFont) {
    // The member is cleared before Release, so code running inside Release finds the holder empty.
    IFont* f = m_pFont;
    m_pFont = nullptr;
    f->Release();
  }
}

IDispatch* CFontHolder::GetFontDispatch() const {
  IDispatch* d = nullptr;
  if (m_pFont && FAILED(m_pFont->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)))) d = nullptr;
  return d;
}
