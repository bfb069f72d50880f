// CStatusBar: panes and their layout, the pane-0 window text, painting and
// the update of the indicator panes.
#include "platform/afx/statbar.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/afx/app.h"
#include "platform/afx/cmdui.h"
#include "platform/afx/dc.h"
#include "platform/afx/frame.h"
#include "platform/win/module.h"
#include "platform/win/syscolor.h"
#include "platform/win/wndpos.h"

// Keeps a vector of panes that SetIndicators builds, and derives everything else from it on
// demand. PaneRects turns the stored text widths into rectangles whenever one is needed, so
// painting, invalidation and GetItemRect share one layout and none of it is cached. Window text
// messages are routed to pane 0, while idle updates go through CStatusCmdUI, which changes panes
// by calling the same public setters a program uses. Those setters return early when nothing
// changed, so repeated updates cause no repainting. m_nCount is kept equal to the vector's size,
// and the index checks rely on that.
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_MESSAGE(WM_GETTEXT, OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
  ON_MESSAGE(WM_SETFONT, OnSetFont)
  ON_MESSAGE(WM_GETFONT, OnGetFont)
  ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// The texts of the standard indicators, for a program whose string table
// does not have them.
struct StandardIndicator {
  UINT nID;
  const char* text;
};
constexpr StandardIndicator kStandardIndicators[] = {
    {ID_INDICATOR_EXT, "EXT"}, {ID_INDICATOR_CAPS, "CAP"}, {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"}, {ID_INDICATOR_OVR, "OVR"}, {ID_INDICATOR_REC, "REC"},
};

// The program's own string is tried first, so it can replace or translate a standard text. The
// empty optional tells SetIndicators that the id cannot become a pane.
std::optional<CString> indicator_text(UINT nID) {
  if (auto s = win::FindString(AfxGetResourceHandle(), nID)) return CString(*s);
  for (const StandardIndicator& i : kStandardIndicators)
    if (i.nID == nID) return CString(i.text);
  return std::nullopt;
}

// Measures on a screen DC, so it works before the bar has a window. The old font goes back before
// the DC is released.
int text_width(HFONT font, const char* text) {
  HDC dc = ::GetDC(HWND{});
  HFONT old = ::SelectObject(dc, font);
  SIZE size;
  ::GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(HWND{}, dc);
  return size.cx;
}

// The update handlers' view of one pane.
class CStatusCmdUI : public CCmdUI {
 public:
  explicit CStatusCmdUI(CStatusBar* bar) : bar_(bar) { m_pOther = bar; }

  // Only the SBPS_DISABLED bit is changed and the rest of the style is carried over, so a popped
  // out pane stays popped out while its text is blanked.
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    const int i = static_cast<int>(m_nIndex);
    const UINT style = bar_->GetPaneStyle(i) & ~SBPS_DISABLED;
    bar_->SetPaneStyle(i, on ? style : (style | SBPS_DISABLED));
  }
  // Any nonzero check pops the pane out, so the indeterminate value 2 looks the same as 1.
  void SetCheck(int check) override {
    const int i = static_cast<int>(m_nIndex);
    const UINT style = bar_->GetPaneStyle(i) & ~SBPS_POPOUT;
    bar_->SetPaneStyle(i, check ? (style | SBPS_POPOUT) : style);
  }
  void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
  void SetText(const char* text) override { bar_->SetPaneText(static_cast<int>(m_nIndex), text); }

 private:
  CStatusBar* bar_;
};

}  // namespace

CStatusBar::CStatusBar() {
  m_cxLeftBorder = 2;
  m_cxRightBorder = 2;
  m_cyTopBorder = 2;
  m_cyBottomBorder = 2;
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT nID) { return CreateBar(parent, style, nID); }

// The stock font stands in until WM_SETFONT gives a font. Measuring and painting both come through
// here, so they agree on the font.
HFONT CStatusBar::BarFont() const { return m_hFont ? m_hFont : GetStockFont(ANSI_VAR_FONT); }

int CStatusBar::TextHeight() const {
  HDC dc = ::GetDC(HWND{});
  HFONT old = ::SelectObject(dc, BarFont());
  TEXTMETRIC tm;
  ::GetTextMetrics(dc, &tm);
  ::SelectObject(dc, old);
  ::ReleaseDC(HWND{}, dc);
  return tm.tmHeight;
}

// Bad arguments are refused before the old panes are cleared. Null ids are accepted with a count
// of 0, which simply empties the bar.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  if (count < 0 || (count > 0 && !ids)) return FALSE;
  m_panes.clear();
  m_nCount = 0;
  BOOL ok = TRUE;
  for (int i = 0; i < count; ++i) {
    Pane p;
    p.nID = ids[i];
    if (p.nID == ID_SEPARATOR) {
      // On a screen 640 pixels wide this gives 160. Only a separator at index 0 also gets the
      // stretching, borderless style.
      p.cxText = GetSystemMetrics(SM_CXSCREEN) / 4;
      if (i == 0) p.nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
    } else {
      std::optional<CString> text = indicator_text(p.nID);
      if (!text) {
        ok = FALSE;
        break;
      }
      p.strText = *text;
      // The width is taken once, with the font in force at this call. SetPaneText does not alter
      // it, so panes do not shift as their text changes.
      p.cxText = text_width(BarFont(), p.strText);
    }
    m_panes.push_back(std::move(p));
  }
  // Counted from the panes really made, not from count: after an unknown id at index 2, the two
  // panes before it remain and m_nCount is 2.
  m_nCount = static_cast<int>(m_panes.size());
  if (m_hWnd) Invalidate();
  return ok;
}

int CStatusBar::CommandToIndex(UINT nID) const {
  for (std::size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].nID == nID) return static_cast<int>(i);
  return -1;
}

UINT CStatusBar::GetItemID(int index) const {
  if (index < 0 || index >= m_nCount) return ID_SEPARATOR;
  return m_panes[static_cast<std::size_t>(index)].nID;
}

// Lays the panes out from left to right. With an inside width of 600 and text widths 160, 30 and
// 30, the panes need 166 + 36 + 36 and two gaps of 4, which is 246. The remaining 354 go to the
// stretching pane, making it 520 wide, and the next pane starts 524 from the left. Without a
// window the result is empty.
std::vector<CRect> CStatusBar::PaneRects() const {
  std::vector<CRect> rects;
  if (!m_hWnd) return rects;
  const CRect inside = InsideRect();
  int used = 0;
  for (const Pane& p : m_panes) used += p.cxText + 2 * kTextInset;
  used += kPaneGap * std::max(0, m_nCount - 1);
  // Never negative: when the panes need more than the inside width, they keep their widths and run
  // on past its right end.
  const int extra = std::max(0, inside.Width() - used);
  bool stretched = false;
  int x = inside.left;
  for (const Pane& p : m_panes) {
    int w = p.cxText + 2 * kTextInset;
    // Only the first stretching pane gets the spare room; a second one would otherwise add the
    // same amount again.
    if ((p.nStyle & SBPS_STRETCH) && !stretched) {
      w += extra;
      stretched = true;
    }
    rects.emplace_back(x, inside.top, x + w, inside.bottom);
    x += w + kPaneGap;
  }
  return rects;
}

void CStatusBar::GetItemRect(int index, RECT* rect) const {
  if (!rect) return;
  *rect = RECT{};
  if (index < 0 || index >= m_nCount) return;
  const std::vector<CRect> rects = PaneRects();
  // PaneRects is empty while there is no window, so a valid index alone does not guarantee a
  // rectangle.
  if (static_cast<std::size_t>(index) < rects.size()) *rect = rects[static_cast<std::size_t>(index)];
}

void CStatusBar::GetPaneInfo(int index, UINT& nID, UINT& style, int& width) const {
  nID = ID_SEPARATOR;
  style = 0;
  width = 0;
  if (index < 0 || index >= m_nCount) return;
  const Pane& p = m_panes[static_cast<std::size_t>(index)];
  nID = p.nID;
  style = p.nStyle;
  width = p.cxText;
}

// Replaces the whole style but leaves the text alone. The full bar is repainted because a new
// width moves the panes after this one.
void CStatusBar::SetPaneInfo(int index, UINT nID, UINT style, int width) {
  if (index < 0 || index >= m_nCount) return;
  Pane& p = m_panes[static_cast<std::size_t>(index)];
  p.nID = nID;
  p.nStyle = style;
  p.cxText = std::max(0, width);
  if (m_hWnd) Invalidate();
}

UINT CStatusBar::GetPaneStyle(int index) const {
  if (index < 0 || index >= m_nCount) return 0;
  return m_panes[static_cast<std::size_t>(index)].nStyle;
}

void CStatusBar::SetPaneStyle(int index, UINT style) {
  if (index < 0 || index >= m_nCount) return;
  Pane& p = m_panes[static_cast<std::size_t>(index)];
  if (p.nStyle == style) return;
  p.nStyle = style;
  InvalidatePane(index);
}

// Null counts as empty text. With update FALSE the text is stored but nothing is invalidated, so
// it appears with the next repaint from another cause.
BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL update) {
  if (index < 0 || index >= m_nCount) return FALSE;
  Pane& p = m_panes[static_cast<std::size_t>(index)];
  const char* t = text ? text : "";
  if (p.strText == t) return TRUE;
  p.strText = t;
  if (update) InvalidatePane(index);
  return TRUE;
}

void CStatusBar::GetPaneText(int index, CString& text) const { text = GetPaneText(index); }

CString CStatusBar::GetPaneText(int index) const {
  if (index < 0 || index >= m_nCount) return CString();
  return m_panes[static_cast<std::size_t>(index)].strText;
}

void CStatusBar::InvalidatePane(int index) {
  if (!m_hWnd) return;
  CRect r;
  GetItemRect(index, &r);
  if (!r.IsRectEmpty()) InvalidateRect(&r);
}

CSize CStatusBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  CSize size = CControlBar::CalcFixedLayout(stretch, horz);
  // The text, one pixel of border and one of space above and below it.
  const int panes = TextHeight() + 4;
  if (horz) size.cy += panes;
  else size.cx += panes;
  return size;
}

// Font, background mode and text colour are put back at the end, so the caller gets its DC as it
// was.
void CStatusBar::DoPaint(CDC* dc) {
  const std::vector<CRect> rects = PaneRects();
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  CFont* old_font = dc->SelectObject(CFont::FromHandle(BarFont()));
  const int old_mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF old_color = dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Pane& p = m_panes[i];
    const CRect& r = rects[i];
    // SBPS_POPOUT is tested first, so a borderless pane still shows a raised edge when popped out.
    if (p.nStyle & SBPS_POPOUT) dc->Draw3dRect(&r, light, shadow);
    else if (!(p.nStyle & SBPS_NOBORDERS)) dc->Draw3dRect(&r, shadow, light);
    // Comes after the border is drawn, so a disabled or empty pane keeps its frame.
    if ((p.nStyle & SBPS_DISABLED) || p.strText.IsEmpty()) continue;
    CRect text = r;
    text.DeflateRect(kTextInset, 1);
    // The clip keeps long text out of the next pane. It is saved and restored per pane because
    // IntersectClipRect can only narrow the region.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&text);
    dc->DrawText(p.strText, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->RestoreDC(saved);
  }
  dc->SetTextColor(old_color);
  dc->SetBkMode(old_mode);
  dc->SelectObject(old_font);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL) {
  // A pane no handler updates keeps its state: panes are never disabled
  // for the want of a handler.
  CStatusCmdUI state(this);
  state.m_nIndexMax = static_cast<UINT>(m_nCount);
  for (int i = 0; i < m_nCount; ++i) {
    const UINT nID = m_panes[static_cast<std::size_t>(i)].nID;
    // Separator panes get no update, so idle processing leaves the message in pane 0 alone when
    // that pane is a separator.
    if (nID == ID_SEPARATOR) continue;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nID = nID;
    state.DoUpdate(target, FALSE);
  }
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
  if (m_nCount == 0) return FALSE;
  return SetPaneText(0, reinterpret_cast<const char*>(lParam));
}

// wParam is the buffer size with the terminator included: for "Ready" and a size of 5, it copies
// "Read", ends it with a null and returns 4.
LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
  auto* buffer = reinterpret_cast<char*>(lParam);
  const int size = static_cast<int>(wParam);
  if (!buffer || size <= 0) return 0;
  const CString text = GetPaneText(0);
  const int n = std::min(text.GetLength(), size - 1);
  std::memcpy(buffer, static_cast<const char*>(text), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) { return GetPaneText(0).GetLength(); }

LRESULT CStatusBar::OnSetFont(WPARAM wParam, LPARAM lParam) {
  // A zero handle brings back the stock font through BarFont. The repaint is left to the sender's
  // redraw flag in lParam.
  m_hFont = HFONT{static_cast<WORD>(wParam)};
  if (LOWORD(lParam) && m_hWnd) Invalidate();
  return 0;
}

LRESULT CStatusBar::OnGetFont(WPARAM, LPARAM) { return m_hFont.raw(); }

void CStatusBar::OnSize(UINT, int, int) {
  Default();
  Invalidate();  // the stretching pane follows the width
}
