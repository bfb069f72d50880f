// The EDIT class: single-line and multi-line text fields with a selection,
// a text limit, password masking, read-only and case conversion, one level
// of undo and the clipboard. Lines of a multi-line edit end in "\r\n"; one
// without ES_AUTOHSCROLL also wraps at word breaks to the control's width
// (measured with its font), and a single-line one without ES_AUTOHSCROLL
// takes no more text than fits its width. The text is UTF-8 (codepage.h):
// the caret, deletions and cuts step over whole characters, and a character
// typed as several WM_CHAR bytes goes in once it is whole. The text lives in
// the window data; the window's own text follows it, so WM_GETTEXT and the
// display host read the same.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/controls.h"
#include "platform/win/ctlpaint.h"
#include "platform/win/cursor.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/paint.h"
#include "platform/win/syscolor.h"
#include "platform/win/winstate.h"
#include "platform/win/wndpos.h"

namespace {

// In pixels, taken off the left and right of the client area; the top and bottom keep their full
// extent.
constexpr int kMargin = 2;

// The state of one control, reached through data(). Anchor, caret and the undo positions are byte
// offsets into their text, not character counts, so they have to be moved with the character
// helpers. The anchor may lie on either side of the caret; sel_min and sel_max put the two in
// order.
struct Edit : win::WindowData {
  std::string text;
  std::size_t anchor = 0;  // the selection runs between anchor and caret
  std::size_t caret = 0;
  std::size_t limit = kDefaultEditLimit;
  bool modified = false;
  char password = 0;
  // The other side of a swap: after an undo these hold the state that was undone, so a second undo
  // brings it back.
  std::string undo_text;
  std::size_t undo_anchor = 0, undo_caret = 0;
  bool can_undo = false;
  bool typing = false;  // the last change was typed at the caret (undo merges it)
  // An index into the result of layout(), so wrapped lines count as lines of their own.
  int first_line = 0;   // the top visible line (multi-line)
  int scroll_x = 0;     // pixels scrolled off the left (single-line)
  HFONT font;
  bool focus = false;
  // Set while a mouse drag that began in this control is extending the selection.
  bool tracking = false;
  RECT format;  // EM_SETRECT; empty: the client area less the margins
  std::string typed;  // the first bytes of a character being typed
};

// Callers test for null. Code that has sent a message or notification must fetch the pointer again
// or stop using the old one, because the parent's handler may have destroyed the window.
Edit* data(HWND h) { return win::WindowDataOf<Edit>(h); }
DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
bool multiline(HWND h) { return (style_of(h) & ES_MULTILINE) != 0; }

std::size_t sel_min(const Edit& e) { return std::min(e.anchor, e.caret); }
std::size_t sel_max(const Edit& e) { return std::max(e.anchor, e.caret); }

RECT format_rect(HWND h, const Edit& e) {
  // A rectangle set with EM_SETRECT is used as it is, without margins.
  if (!win::detail::IsEmpty(e.format)) return e.format;
  RECT r;
  GetClientRect(h, &r);
  r.left += kMargin;
  r.right -= kMargin;
  // Keeps the width from going negative in a very narrow control: a client area 3 wide gives left
  // 2 and right 1, which becomes 2 and 2.
  if (r.right < r.left) r.right = r.left;
  return r;
}

// ---- Measuring ----

struct Measure {
  // Holds the window's DC with the control's font selected for as long as the object lives, so
  // that widths match what paint draws.
  HWND h;
  HDC dc;
  HGDIOBJ old;
  explicit Measure(HWND hwnd, HFONT font) : h(hwnd), dc(GetDC(hwnd)) {
    old = dc ? win::detail::SelectControlFont(h, dc, font) : HGDIOBJ{};
  }
  ~Measure() {
    if (dc) {
      // The old font goes back in before the DC is released.
      SelectObject(dc, old);
      ReleaseDC(h, dc);
    }
  }
  // A copy would restore the font and release the same DC a second time.
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  int Width(const std::string& s) const {
    if (!dc || s.empty()) return 0;
    SIZE sz;
    GetTextExtentPoint(dc, s.c_str(), static_cast<int>(s.size()), &sz);
    return sz.cx;
  }
  int Height() const {
    TEXTMETRIC tm;
    // The fallback of 16 keeps the height positive, since callers divide by it and size the caret
    // with it.
    if (!dc || !GetTextMetrics(dc, &tm) || tm.tmHeight <= 0) return 16;
    return tm.tmHeight;
  }
};

std::string shown(const Edit& e, std::string s) {
  if (!e.password) return s;
  std::string masked;
  // Steps by character, not by byte, so a two-byte character shows as one mask character.
  for (std::size_t i = 0; i < s.size(); i = win::NextChar(s, i)) masked += e.password;
  return masked;
}

// Whether byte i lies inside a character (not at its start).
bool inside_char(const std::string& s, std::size_t i) {
  // Both ends of the text count as boundaries. For a two-byte character at offset 3, offset 4 is
  // inside because 3 + 2 > 4, while offset 5 is not.
  if (i == 0 || i >= s.size()) return false;
  const std::size_t start = win::PrevChar(s, i);
  return start + win::CharSize(s, start) > i;
}

// A visual line: where it starts in the text and how many characters it
// shows (its "\r\n", or the space it broke at, not counted).
struct Line {
  std::size_t start = 0;
  // Counted in bytes, so substr(start, length) gives the text to show.
  std::size_t length = 0;
};

// Works out the visual lines afresh at each call from the text, style, width and font, so there is
// no cached layout to keep up to date. The result has at least one line, even for empty text, and
// callers index into it relying on that. "ab\r\ncd" gives the lines {0, 2} and {4, 2}.
std::vector<Line> layout(HWND h, const Edit& e) {
  std::vector<Line> lines;
  const std::string& t = e.text;
  if (!multiline(h)) {
    lines.push_back(Line{0, t.size()});
    return lines;
  }
  const bool wrap = !(style_of(h) & ES_AUTOHSCROLL);
  const RECT fr = format_rect(h, e);
  const int width = fr.right - fr.left;
  Measure m(h, e.font);
  std::size_t start = 0;
  for (;;) {
    std::size_t end = t.find('\n', start);
    std::size_t hard = end == std::string::npos ? t.size() : end;
    // A bare "\n" ends a line as well; a "\r" is left out of the length when it stands right at
    // the end.
    std::size_t content_end = hard > start && t[hard - 1] == '\r' ? hard - 1 : hard;
    // Wrap the hard line at spaces while it is wider than the control.
    std::size_t s = start;
    // Each round splits off one visual line. With room for 8 equal characters, "hello world" fits
    // up to offset 8, the last space seen is at 5, so {0, 5} is cut off; the space is skipped and
    // {6, 5} remains.
    while (wrap && width > 0 && content_end > s && m.Width(t.substr(s, content_end - s)) > width) {
      std::size_t fit = s;
      std::size_t brk = std::string::npos;
      for (std::size_t i = s + 1; i <= content_end; ++i) {
        if (inside_char(t, i)) continue;
        if (m.Width(t.substr(s, i - s)) > width) break;
        fit = i;
        // Remembers the last space whose preceding text still fits, which is where the line should
        // break.
        if (i < content_end && t[i] == ' ') brk = i;
      }
      // A word too long for the width is cut where it stops fitting. Taking at least one whole
      // character makes the loop advance even when the control is narrower than a single
      // character.
      std::size_t cut = brk != std::string::npos && brk > s ? brk : std::max(fit, win::NextChar(t, s));
      lines.push_back(Line{s, cut - s});
      s = cut;
      while (s < content_end && t[s] == ' ') ++s;
    }
    // The rest of the hard line. It is empty for a blank line, which still needs a place for the
    // caret.
    lines.push_back(Line{s, content_end - s});
    // Stops when no "\n" is left, not when the text runs out, so text ending in "\r\n" gets a last
    // empty line.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

int line_of(const std::vector<Line>& lines, std::size_t index) {
  for (std::size_t i = lines.size(); i-- > 0;)
    if (lines[i].start <= index) return static_cast<int>(i);
  return 0;
}

int line_height(HWND h, const Edit& e) { return Measure(h, e.font).Height(); }

int visible_lines(HWND h, const Edit& e) {
  RECT fr = format_rect(h, e);
  int n = (fr.bottom - fr.top) / std::max(1, line_height(h, e));
  // Counts whole lines: 50 pixels at a height of 16 give 3. The minimum of 1 lets Page Up and Page
  // Down move even in a very low control.
  return std::max(1, n);
}

// The x offset of a line's text start for the alignment of a single line.
int align_offset(HWND h, const Edit& e, int text_width) {
  if (multiline(h)) return 0;
  const RECT fr = format_rect(h, e);
  const int room = fr.right - fr.left;
  const DWORD a = style_of(h) & (ES_CENTER | ES_RIGHT);
  // Text that fills or exceeds the room starts at the left, where scroll_x takes over. With 100
  // pixels of room and 40 of text, centring gives 30 and right alignment 60.
  if (text_width >= room) return 0;
  if (a == ES_CENTER) return (room - text_width) / 2;
  if (a == ES_RIGHT) return room - text_width;
  return 0;
}

// Gives client coordinates, with scrolling applied, so the point can lie outside the visible area.
POINT caret_point(HWND h, const Edit& e) {
  std::vector<Line> lines = layout(h, e);
  int li = line_of(lines, e.caret);
  const Line& l = lines[static_cast<std::size_t>(li)];
  Measure m(h, e.font);
  // A caret in a line end or in the spaces skipped at a wrap is shown at the end of the line's
  // visible text.
  std::size_t upto = std::min(e.caret, l.start + l.length);
  int x = m.Width(shown(e, e.text.substr(l.start, upto - l.start)));
  int full = m.Width(shown(e, e.text.substr(l.start, l.length)));
  const RECT fr = format_rect(h, e);
  return POINT{fr.left + align_offset(h, e, full) + x - e.scroll_x, fr.top + (li - e.first_line) * m.Height()};
}

// The reverse of caret_point: alignment and scrolling are taken out again to find the text
// position nearest to a client point.
std::size_t index_at(HWND h, const Edit& e, POINT p) {
  std::vector<Line> lines = layout(h, e);
  Measure m(h, e.font);
  const RECT fr = format_rect(h, e);
  int li = e.first_line + (p.y - fr.top) / std::max(1, m.Height());
  // Points above the first or below the last line go to that line, so a drag outside the control
  // still gives an index.
  li = std::clamp(li, 0, static_cast<int>(lines.size()) - 1);
  const Line& l = lines[static_cast<std::size_t>(li)];
  const int full = m.Width(shown(e, e.text.substr(l.start, l.length)));
  const int x = p.x - fr.left - align_offset(h, e, full) + e.scroll_x;
  std::size_t best = l.start;
  int prev = 0;
  for (std::size_t i = 0; i <= l.length; ++i) {
    if (inside_char(e.text, l.start + i)) continue;
    int w = m.Width(shown(e, e.text.substr(l.start, i)));
    // The middle of a character decides which side the point belongs to. With characters 8 wide, x
    // = 3 is below 4 and stays before the first one, while x = 5 goes after it.
    if (i > 0 && x < (prev + w) / 2) break;
    best = l.start + i;
    if (w >= x) break;
    prev = w;
  }
  return best;
}

// ---- Showing ----

void scroll_to_caret(HWND h, Edit& e) {
  // Changes just the scroll state. Callers follow it with refresh, which repaints and places the
  // caret from the new values.
  if (multiline(h)) {
    std::vector<Line> lines = layout(h, e);
    int li = line_of(lines, e.caret);
    int n = visible_lines(h, e);
    if (li < e.first_line) e.first_line = li;
    if (li >= e.first_line + n) e.first_line = li - n + 1;
    return;
  }
  Measure m(h, e.font);
  const RECT fr = format_rect(h, e);
  const int room = fr.right - fr.left;
  int x = m.Width(shown(e, e.text.substr(0, e.caret)));
  // Scrolls a third of the width further than needed, so that typing on does not scroll at every
  // character. With a room of 90 and the caret at 100, scroll_x becomes 40 and the caret shows at
  // 60.
  if (x - e.scroll_x > room) e.scroll_x = x - room + room / 3;
  if (x < e.scroll_x) e.scroll_x = std::max(0, x - room / 3);
  if (e.scroll_x < 0) e.scroll_x = 0;
}

void place_caret(HWND h) {
  Edit* e = data(h);
  // Without the focus this control has no caret of its own to move.
  if (!e || !e->focus) return;
  POINT p = caret_point(h, *e);
  SetCaretPos(p.x, p.y);
}

// Call it after scroll_to_caret, because placing the caret reads first_line and scroll_x.
void refresh(HWND h) {
  InvalidateRect(h, nullptr, TRUE);
  place_caret(h);
  win::detail::Changed(h, win::kChangeState);
}

// The window's own text follows the control's (WM_GETTEXT, FindWindow and
// the host see it).
void sync_window_text(HWND h, const Edit& e) { DefWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.text.c_str())); }

void notify_change(HWND h) {
  win::detail::NotifyParent(h, EN_UPDATE);
  // The parent may destroy the control while handling EN_UPDATE, so the window is tested before
  // the second notification.
  if (IsWindow(h)) win::detail::NotifyParent(h, EN_CHANGE);
}

// ---- Changing the text ----

std::string filter(HWND h, std::string s) {
  const DWORD style = style_of(h);
  if (!multiline(h)) {
    // A single-line field keeps what comes before the first line break and drops the rest, so
    // pasting "x\ny" puts in "x".
    std::size_t nl = s.find_first_of("\r\n");
    if (nl != std::string::npos) s.resize(nl);
  }
  // Changes ASCII letters alone. The bytes of longer UTF-8 characters lie outside both ranges and
  // pass through, and the length stays the same.
  for (char& c : s) {
    if ((style & ES_UPPERCASE) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Must run before the text changes. It overwrites the earlier saved state, since there is a single
// level.
void save_undo(Edit& e) {
  e.undo_text = e.text;
  e.undo_anchor = e.anchor;
  e.undo_caret = e.caret;
  e.can_undo = true;
}

// Puts s in place of the selection. `user`: a person typed or pasted it
// (read-only refuses it, the width of a fixed single-line field limits it).
// Answers whether anything changed.
bool replace_selection(HWND h, const std::string& in, bool user, bool typed) {
  // Typing, deleting, pasting and EM_REPLACESEL all come through here; deletion is an empty string
  // over a selection. It filters, cuts to the limit and the width, saves undo, changes the text,
  // then updates the display and tells the parent.
  Edit* e = data(h);
  if (!e) return false;
  if (user && (style_of(h) & ES_READONLY)) {
    MessageBeep(0);
    return false;
  }
  std::string s = filter(h, in);
  const std::size_t a = sel_min(*e), b = sel_max(*e);
  // The bytes that stay once the selection is gone; the limit applies to these plus the new text.
  const std::size_t rest = e->text.size() - (b - a);
  bool truncated = false;
  if (rest + s.size() > e->limit) {
    // Cuts at a whole character. With a limit of 10 and 8 bytes staying, 2 bytes are left for new
    // text. Text already over the limit leaves 0 instead of wrapping the unsigned subtraction.
    s.resize(win::FitText(s, e->limit > rest ? e->limit - rest : 0));
    truncated = true;
  }
  if (user && !multiline(h) && !(style_of(h) & ES_AUTOHSCROLL)) {
    // A field that does not scroll takes what fits its width.
    Measure m(h, e->font);
    const RECT fr = format_rect(h, *e);
    std::string head = e->text.substr(0, a), tail = e->text.substr(b);
    while (!s.empty() && m.Width(shown(*e, head + s + tail)) > fr.right - fr.left) {
      // Drops whole characters from the end of the new text, never from the text already there,
      // until the line fits.
      s.resize(win::PrevChar(s, s.size()));
      truncated = true;
    }
  }
  // Nothing to put in and nothing to remove: the undo state and the modified flag stay as they
  // are, and no change is announced.
  if (s.empty() && a == b) {
    if (truncated) {
      MessageBeep(0);
      win::detail::NotifyParent(h, EN_MAXTEXT);
    }
    return false;
  }
  // The first typed character of a run saves the state and the following ones do not, so one undo
  // takes back the whole run. Typing "cat" after "a " and undoing leaves "a ".
  if (user && !(typed && e->typing)) save_undo(*e);
  e->typing = typed;
  e->text.replace(a, b - a, s);
  e->anchor = e->caret = a + s.size();
  e->modified = true;
  // The scroll position has to be settled before refresh places the caret by it.
  scroll_to_caret(h, *e);
  sync_window_text(h, *e);
  refresh(h);
  // The parent's handler may destroy the control, so e is not used from here on and the window is
  // tested before the last notifications.
  if (truncated) win::detail::NotifyParent(h, EN_MAXTEXT);
  if (IsWindow(h)) notify_change(h);
  return true;
}

void set_text(HWND h, const char* text) {
  Edit* e = data(h);
  if (!e) return;
  // A null text counts as empty. The new text goes through the same filter as typed text, but the
  // limit from EM_LIMITTEXT is not applied to it.
  e->text = filter(h, text ? text : "");
  if (e->text.size() > 0xFFFF) e->text.resize(0xFFFF);
  // New text starts afresh: caret at the beginning, unmodified, nothing to undo and no scrolling.
  // The old offsets might lie beyond its end.
  e->anchor = e->caret = 0;
  e->modified = false;
  e->can_undo = false;
  e->typing = false;
  e->first_line = 0;
  e->scroll_x = 0;
  // Goes straight to the default procedure. Sending WM_SETTEXT to the control would end up in this
  // function again without end.
  sync_window_text(h, *e);
  refresh(h);
}

void move_caret(HWND h, std::size_t to, bool extend) {
  Edit* e = data(h);
  if (!e) return;
  // Positions past the end go to the end. In "a\r\nb", moving right from 1 aims at 2, between the
  // two bytes, and is pushed on to 3; moving left from 3 is pushed back to 1.
  to = std::min(to, e->text.size());
  // Never stop between the "\r" and "\n" of a line end, nor inside a
  // character.
  if (to > 0 && to < e->text.size() && e->text[to - 1] == '\r' && e->text[to] == '\n')
    to = to > e->caret ? to + 1 : to - 1;
  if (inside_char(e->text, to)) {
    const std::size_t start = win::PrevChar(e->text, to);
    // Snaps in the direction of travel, so the caret cannot get stuck. For a two-byte character at
    // 4, aiming at 5 gives 6 when coming from 4, and 4 when coming from 6.
    to = to > e->caret ? win::NextChar(e->text, start) : start;
  }
  e->caret = to;
  // With extend the anchor stays and the selection grows or shrinks; without it the selection
  // collapses to the caret.
  if (!extend) e->anchor = to;
  // Moving the caret ends a typing run, so the next typed character starts a new undo step.
  e->typing = false;
  scroll_to_caret(h, *e);
  refresh(h);
}

// Everything but blanks and line ends counts, punctuation and the bytes of longer UTF-8 characters
// included, so a double-click does not split a character.
bool is_word(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

void key_down(HWND h, UINT vk) {
  Edit* e = data(h);
  if (!e) return;
  // GetKeyState is negative while the key is held down.
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  std::vector<Line> lines = layout(h, *e);
  const int li = line_of(lines, e->caret);
  const Line& l = lines[static_cast<std::size_t>(li)];
  switch (vk) {
    case VK_LEFT:
      // An arrow without Shift first collapses a selection to its edge on that side instead of
      // moving from the caret.
      if (!shift && e->anchor != e->caret) move_caret(h, sel_min(*e), false);
      else if (e->caret > 0) move_caret(h, win::PrevChar(e->text, e->caret), shift);
      break;
    case VK_RIGHT:
      if (!shift && e->anchor != e->caret) move_caret(h, sel_max(*e), false);
      else move_caret(h, win::NextChar(e->text, e->caret), shift);
      break;
    case VK_HOME: move_caret(h, ctrl ? 0 : l.start, shift); break;
    // The end is that of the visible line, before its "\r\n" or the space it wrapped at.
    case VK_END: move_caret(h, ctrl ? e->text.size() : l.start + l.length, shift); break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      if (!multiline(h)) {
        // In a single-line field Up and Down act as Left and Right, while the page keys do
        // nothing.
        if (vk == VK_UP) move_caret(h, win::PrevChar(e->text, e->caret), shift);
        if (vk == VK_DOWN) move_caret(h, win::NextChar(e->text, e->caret), shift);
        break;
      }
      int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : visible_lines(h, *e);
      int to = li + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step);
      to = std::clamp(to, 0, static_cast<int>(lines.size()) - 1);
      const Line& t = lines[static_cast<std::size_t>(to)];
      // The column is a byte count and is not remembered between moves: from column 10 onto a line
      // of length 4 the caret lands at 4 and goes on from there. If it falls inside a character,
      // move_caret snaps it.
      std::size_t col = e->caret - l.start;
      move_caret(h, t.start + std::min(col, t.length), shift);
      break;
    }
    case VK_DELETE:
      if (shift) {
        // Sent as a message so that the password test and the copy in WM_CUT apply.
        SendMessage(h, WM_CUT, 0, 0);
      } else if (e->anchor == e->caret) {
        if (e->caret >= e->text.size()) break;
        // Selects what is to be deleted, a whole "\r\n" or one character, so that
        // replace_selection can remove it.
        e->anchor = e->text.compare(e->caret, 2, "\r\n") == 0 ? e->caret + 2 : win::NextChar(e->text, e->caret);
        replace_selection(h, "", true, false);
      } else {
        replace_selection(h, "", true, false);
      }
      break;
    case VK_INSERT:
      if (shift) SendMessage(h, WM_PASTE, 0, 0);
      else if (ctrl) SendMessage(h, WM_COPY, 0, 0);
      break;
  }
}

// The edit control of a drop-down combo box: the arrows, F4 and (while
// the list is dropped) Enter and Escape belong to the combo box.
HWND combo_of(HWND h) {
  // The id alone is not proof, since another parent may use the same number, so the parent's class
  // name is compared too.
  if (GetWindowWord(h, GWW_ID) != kComboEditId) return HWND{};
  HWND parent = GetParent(h);
  char cls[16];
  if (!parent || !GetClassName(parent, cls, sizeof cls) || std::strcmp(cls, "COMBOBOX") != 0) return HWND{};
  return parent;
}

bool pass_to_combo(HWND h, UINT m, UINT vk) {
  HWND parent = combo_of(h);
  if (!parent) return false;
  const bool dropped = SendMessage(parent, CB_GETDROPPEDSTATE, 0, 0) != 0;
  // Up, Down and F4 go to the combo box whether or not the list is open; Enter and Escape go there
  // while it is dropped. A true result means the key is used up and the edit must not act on it.
  const bool mine = vk == VK_UP || vk == VK_DOWN || vk == VK_F4 || (m == WM_SYSKEYDOWN && (vk == VK_UP || vk == VK_DOWN)) ||
                    (dropped && (vk == VK_RETURN || vk == VK_ESCAPE));
  if (!mine) return false;
  SendMessage(parent, m, vk, 0);
  return true;
}

// A typed byte: ASCII goes in at once; the bytes of a UTF-8 character wait
// until it is whole. A byte that cannot continue the waiting ones lets them
// go in as they are.
void insert_typed(HWND h, Edit& e, unsigned char b) {
  // The two bytes C3 A9 show the path: C3 begins a character and waits in typed, then A9 completes
  // it and both go in as one change.
  const std::string next = e.typed + static_cast<char>(b);
  if (win::IsCharStart(next)) {
    e.typed = next;
    return;
  }
  if (win::CharSize(next, 0) == next.size()) {
    e.typed.clear();
    replace_selection(h, next, true, true);
    return;
  }
  const std::string stray = std::move(e.typed);
  // Cleared before the insertion, because the parent's handlers run during it and could send more
  // characters.
  e.typed.clear();
  replace_selection(h, stray, true, true);
  // The insertion notifies the parent, which may have destroyed the control and with it e.
  if (!data(h)) return;
  const std::string alone(1, static_cast<char>(b));
  if (win::IsCharStart(alone)) e.typed = alone;
  else replace_selection(h, alone, true, true);
}

void on_char(HWND h, UINT ch) {
  Edit* e = data(h);
  if (!e) return;
  switch (ch) {
    // Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z arrive as these control codes and take the same path as
    // the messages.
    case 0x03: SendMessage(h, WM_COPY, 0, 0); return;
    case 0x16: SendMessage(h, WM_PASTE, 0, 0); return;
    case 0x18: SendMessage(h, WM_CUT, 0, 0); return;
    case 0x1A: SendMessage(h, WM_UNDO, 0, 0); return;
    case '\b':
      if (e->anchor == e->caret) {
        if (e->caret == 0) return;
        // Backspace after a line end removes both of its bytes, as a lone "\r" or "\n" must not be
        // left behind.
        const bool line_end = e->caret >= 2 && e->text.compare(e->caret - 2, 2, "\r\n") == 0;
        e->anchor = line_end ? e->caret - 2 : win::PrevChar(e->text, e->caret);
      }
      replace_selection(h, "", true, false);
      return;
    case '\r':
    case '\n':  // Ctrl+Enter, or a line feed sent by a dialog that keeps Enter
      // A line break is not marked as typed and so becomes an undo step of its own, while a tab
      // below joins the typing run.
      if (multiline(h)) replace_selection(h, "\r\n", true, false);
      return;
    case '\t':
      if (multiline(h)) replace_selection(h, "\t", true, true);
      return;
  }
  // A WM_CHAR carries one byte here; other control codes and larger values are ignored.
  if (ch < 0x20 || ch > 0xFF) return;
  insert_typed(h, *e, static_cast<unsigned char>(ch));
}

// ---- Painting ----

void paint(HWND h) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even when there is no data, because the update region would
  // otherwise stay and WM_PAINT would keep coming.
  HDC dc = BeginPaint(h, &ps);
  Edit* e = data(h);
  if (dc && e) {
    RECT r;
    GetClientRect(h, &r);
    HBRUSH bg = win::detail::ControlColors(h, dc, CTLCOLOR_EDIT);
    // Both colours are read now, since the runs below replace them in the DC and unselected text
    // needs them again.
    const COLORREF text_color = GetTextColor(dc);
    const COLORREF back_color = GetBkColor(dc);
    FillRect(dc, &r, bg);
    HGDIOBJ old_font = win::detail::SelectControlFont(h, dc, e->font);
    const bool enabled = IsWindowEnabled(h) != FALSE;
    const bool show_sel = e->focus || (style_of(h) & ES_NOHIDESEL);
    std::vector<Line> lines = layout(h, *e);
    Measure m(h, e->font);
    const int lh = m.Height();
    const RECT fr = format_rect(h, *e);
    // Opaque mode makes the text output fill its own background, which is what draws the selection
    // bar.
    SetBkMode(dc, OPAQUE);
    // One line more than fits, so that a partly visible line at the bottom is painted as well.
    const int n = multiline(h) ? visible_lines(h, *e) + 1 : 1;
    for (int i = 0; i < n; ++i) {
      const std::size_t li = static_cast<std::size_t>(e->first_line + i);
      if (li >= lines.size()) break;
      const Line& l = lines[li];
      const std::string text = shown(*e, e->text.substr(l.start, l.length));
      const int y = fr.top + i * lh;
      int x = fr.left + align_offset(h, *e, m.Width(text)) - e->scroll_x;
      // Three runs: before, in and after the selection.
      const std::size_t a = std::clamp(sel_min(*e), l.start, l.start + l.length) - l.start;
      // Limits the selection to this line. A line at 4 with length 4 and a selection from 6 to 20
      // gives a = 2 and b = 4: two plain bytes, two selected ones and an empty last run. A line
      // outside the selection gets an empty middle run.
      const std::size_t b = std::clamp(sel_max(*e), l.start, l.start + l.length) - l.start;
      const std::string runs[3] = {text.substr(0, a), text.substr(a, b - a), text.substr(b)};
      for (int k = 0; k < 3; ++k) {
        const std::string& run = runs[k];
        if (run.empty()) continue;
        const bool sel = k == 1 && show_sel;
        // Grey for a disabled control takes precedence over the selection's text colour.
        SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_color);
        SetBkColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHT) : back_color);
        RECT clip{fr.left, y, fr.right, y + lh};
        ExtTextOut(dc, x, y, ETO_CLIPPED, &clip, run.c_str(), static_cast<UINT>(run.size()), nullptr);
        x += m.Width(run);
      }
    }
    // The control's font must be out of the DC before EndPaint gives it back.
    SelectObject(dc, old_font);
  }
  EndPaint(h, &ps);
}

POINT point_of(LPARAM lParam) {
  // Each half is read as signed, because a captured mouse reports negative positions left of or
  // above the client area: 0xFFFB means -5.
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
               static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
}

std::size_t clamp_index(const Edit& e, LPARAM value) {
  const int v = static_cast<short>(static_cast<WORD>(value));
  // A negative or too large position means the end of the text, so -1 as the end of a selection
  // reaches everything up to there.
  if (v < 0 || static_cast<std::size_t>(v) > e.text.size()) return e.text.size();
  return static_cast<std::size_t>(v);
}

// e is null until WM_NCCREATE has stored the data, so the cases test it. Cases that call out to
// other windows and need it afterwards fetch it again.
LRESULT edit_proc(HWND h, UINT m, WPARAM wParam, LPARAM lParam) {
  Edit* e = data(h);
  switch (m) {
    case WM_NCCREATE: {
      auto d = std::make_unique<Edit>();
      const CREATESTRUCT* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (cs && (cs->style & ES_PASSWORD)) d->password = '*';
      // The data must be in place before set_text, which looks it up through the window.
      win::SetWindowData(h, std::move(d));
      set_text(h, cs ? cs->lpszName : nullptr);
      return TRUE;
    }
    case WM_GETDLGCODE: {
      // Asks the dialog for characters and arrows. The whole message is claimed just for Enter in
      // a multi-line field with ES_WANTRETURN, so keys such as Tab keep their meaning in the
      // dialog.
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const MSG* msg = reinterpret_cast<const MSG*>(lParam);
      if (multiline(h) && (style_of(h) & ES_WANTRETURN) && msg && msg->message == WM_KEYDOWN &&
          msg->wParam == VK_RETURN)
        code |= DLGC_WANTMESSAGE;
      // A dropped combo box's list takes Enter and Escape.
      if (HWND combo = combo_of(h)) code |= SendMessage(combo, WM_GETDLGCODE, wParam, lParam) & DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETTEXT:
      set_text(h, reinterpret_cast<const char*>(lParam));
      // set_text does not notify by itself; a single-line field announces the change here and a
      // multi-line one stays silent.
      if (!multiline(h)) notify_change(h);
      return TRUE;
    case WM_GETTEXT: {
      char* buf = reinterpret_cast<char*>(lParam);
      if (!e || !buf || wParam == 0) return 0;
      // The buffer size includes the terminator. A size of 4 leaves 3 bytes, so "ab" followed by a
      // two-byte character copies just "ab".
      const std::size_t n = win::FitText(e->text, wParam - 1);
      std::memcpy(buf, e->text.data(), n);
      buf[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return e ? static_cast<LRESULT>(e->text.size()) : 0;
    case WM_SETFONT:
      if (e) {
        // Only the handle is kept. Nothing here deletes the font, and lines are measured with it
        // the next time they are laid out.
        e->font = HFONT{static_cast<WORD>(wParam)};
        win::detail::Changed(h, win::kChangeFont);
        if (LOWORD(static_cast<DWORD>(lParam))) refresh(h);
      }
      return 0;
    case WM_GETFONT: return e ? e->font.raw() : 0;
    case WM_SETFOCUS:
      if (e) {
        // Must be set before place_caret, which does nothing without the focus. The caret is
        // created first, then placed, then shown.
        e->focus = true;
        CreateCaret(h, HBITMAP{}, 1, line_height(h, *e));
        place_caret(h);
        ShowCaret(h);
        InvalidateRect(h, nullptr, TRUE);
        win::detail::NotifyParent(h, EN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      if (e) {
        e->focus = false;
        e->tracking = false;
        // Another window may have made its own caret by now, and that one must not be destroyed.
        if (win::Caret().hwnd == h) DestroyCaret();
        InvalidateRect(h, nullptr, TRUE);
        win::detail::NotifyParent(h, EN_KILLFOCUS);
      }
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SIZE:
      if (e) {
        // A new size can change the wrapping and the number of visible lines, so the caret may
        // have to be brought back into view.
        scroll_to_caret(h, *e);
        refresh(h);
      }
      return 0;
    // Claims the background as done, because paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(h); return 0;
    case WM_CHAR: on_char(h, static_cast<UINT>(wParam)); return 0;
    case WM_KEYDOWN:
      if (!pass_to_combo(h, m, static_cast<UINT>(wParam))) key_down(h, static_cast<UINT>(wParam));
      return 0;
    case WM_SYSKEYDOWN:
      if (pass_to_combo(h, m, static_cast<UINT>(wParam))) return 0;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!e) return 0;
      SetFocus(h);
      // Setting the focus notifies the parent, which may have destroyed the control.
      if (!(e = data(h))) return 0;
      if (m == WM_LBUTTONDBLCLK) {
        std::size_t a = index_at(h, *e, point_of(lParam)), b = a;
        while (a > 0 && is_word(e->text[a - 1])) --a;
        while (b < e->text.size() && is_word(e->text[b])) ++b;
        // In "one two" a double-click at offset 5 widens to 4 and 7. The anchor takes the start,
        // and moving the caret with extend selects up to the end.
        e->anchor = a;
        move_caret(h, b, true);
        return 0;
      }
      // With Shift held the click extends the selection from the existing anchor.
      move_caret(h, index_at(h, *e, point_of(lParam)), (wParam & MK_SHIFT) != 0);
      if ((e = data(h))) e->tracking = true;
      // Capture keeps mouse moves coming when the drag leaves the control.
      SetCapture(h);
      return 0;
    case WM_MOUSEMOVE:
      if (e && e->tracking && GetCapture() == h) move_caret(h, index_at(h, *e, point_of(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (e && e->tracking) {
        // Button release and WM_CANCELMODE end a drag alike; the selection made so far stays.
        e->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_COPY:
    case WM_CUT:
      // Masked text does not go to the clipboard, and a cut in a password field removes nothing
      // either.
      if (e && e->anchor != e->caret && !e->password) {
        win::CurrentHost().SetClipboardText(e->text.substr(sel_min(*e), sel_max(*e) - sel_min(*e)));
        // A read-only field refuses this removal, so a cut there amounts to a copy.
        if (m == WM_CUT) replace_selection(h, "", true, false);
      }
      return 0;
    case WM_PASTE:
      if (e) replace_selection(h, win::CurrentHost().GetClipboardText(), true, false);
      return 0;
    case WM_CLEAR:
      if (e && e->anchor != e->caret) replace_selection(h, "", true, false);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      if (e && e->can_undo) {
        // Swapping instead of copying makes undo its own reverse: with "abc" and a saved "ab", the
        // first undo shows "ab" and the second "abc" again.
        std::swap(e->text, e->undo_text);
        std::swap(e->anchor, e->undo_anchor);
        std::swap(e->caret, e->undo_caret);
        e->anchor = std::min(e->anchor, e->text.size());
        e->caret = std::min(e->caret, e->text.size());
        e->typing = false;
        e->modified = true;
        sync_window_text(h, *e);
        refresh(h);
        notify_change(h);
        return TRUE;
      }
      return FALSE;
    case EM_CANUNDO: return e && e->can_undo;
    case EM_EMPTYUNDOBUFFER:
      if (e) e->can_undo = false;
      return 0;
    case EM_GETSEL:
      // The start is in the low word and the end, just past the last selected byte, in the high
      // word.
      return e ? static_cast<LRESULT>(MAKELONG(static_cast<WORD>(sel_min(*e)), static_cast<WORD>(sel_max(*e)))) : 0;
    case EM_SETSEL: {
      if (!e) return 0;
      const WORD lo = LOWORD(static_cast<DWORD>(lParam)), hi = HIWORD(static_cast<DWORD>(lParam));
      // A start of -1 removes the selection. Otherwise 0 and -1 select everything, the caret
      // standing at the end.
      if (lo == 0xFFFF) {
        e->anchor = e->caret;  // no selection; the caret stays
      } else {
        e->anchor = clamp_index(*e, lo);
        e->caret = clamp_index(*e, hi);
      }
      e->typing = false;
      scroll_to_caret(h, *e);
      refresh(h);
      return TRUE;
    }
    case EM_REPLACESEL:
      // The change comes from the program, so read-only and the field's width do not stop it, but
      // the text limit does. A null text deletes the selection.
      if (e) replace_selection(h, reinterpret_cast<const char*>(lParam) ? reinterpret_cast<const char*>(lParam) : "",
                               false, false);
      return 0;
    case EM_GETMODIFY: return e && e->modified;
    case EM_SETMODIFY:
      if (e) e->modified = wParam != 0;
      return 0;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer is not shortened.
      if (e) e->limit = wParam == 0 ? 0xFFFF : static_cast<std::size_t>(wParam);
      return 0;
    case EM_GETLINECOUNT: return e ? static_cast<LRESULT>(layout(h, *e).size()) : 0;
    case EM_LINEINDEX: {
      if (!e) return -1;
      std::vector<Line> lines = layout(h, *e);
      int li = static_cast<int>(static_cast<short>(static_cast<WORD>(wParam)));
      // A line number of -1 stands for the line the caret is on.
      if (li < 0) li = line_of(lines, e->caret);
      if (static_cast<std::size_t>(li) >= lines.size()) return -1;
      return static_cast<LRESULT>(lines[static_cast<std::size_t>(li)].start);
    }
    case EM_LINELENGTH: {
      if (!e) return 0;
      std::vector<Line> lines = layout(h, *e);
      int index = static_cast<int>(static_cast<short>(static_cast<WORD>(wParam)));
      if (index < 0) {
        // The unselected characters of the lines the selection touches.
        const Line& a = lines[static_cast<std::size_t>(line_of(lines, sel_min(*e)))];
        const Line& b = lines[static_cast<std::size_t>(line_of(lines, sel_max(*e)))];
        // With "hello" on one line and bytes 1 to 3 selected, this is 1 before plus 5 - 3 after,
        // so 3. The min keeps the second part from going below zero when the selection ends in the
        // line's "\r\n".
        return static_cast<LRESULT>((sel_min(*e) - a.start) + (b.start + b.length - std::min(sel_max(*e), b.start + b.length)));
      }
      // The message names a character position, not a line number; the line holding it is looked
      // up first.
      return static_cast<LRESULT>(lines[static_cast<std::size_t>(line_of(lines, static_cast<std::size_t>(index)))].length);
    }
    case EM_LINEFROMCHAR: {
      if (!e) return 0;
      std::vector<Line> lines = layout(h, *e);
      int index = static_cast<int>(static_cast<short>(static_cast<WORD>(wParam)));
      return line_of(lines, index < 0 ? e->caret : static_cast<std::size_t>(index));
    }
    case EM_GETLINE: {
      char* buf = reinterpret_cast<char*>(lParam);
      if (!e || !buf) return 0;
      // The caller puts the buffer's size into its first two bytes, low byte first: 0x10 0x00
      // means 16. It has to be read before the copy overwrites it.
      const std::size_t room = static_cast<std::size_t>(static_cast<BYTE>(buf[0])) |
                               (static_cast<std::size_t>(static_cast<BYTE>(buf[1])) << 8);
      std::vector<Line> lines = layout(h, *e);
      if (wParam >= lines.size() || room == 0) return 0;
      const Line& l = lines[wParam];
      const std::size_t n = win::FitText(std::string_view(e->text).substr(l.start, l.length), room);
      std::memcpy(buf, e->text.data() + l.start, n);
      // The terminator is added when there is room for it, so a caller must rely on the returned
      // count.
      if (n < room) buf[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case EM_LINESCROLL:
      if (e && multiline(h)) {
        const int lines = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
        const int count = static_cast<int>(layout(h, *e).size());
        // Moves the view and leaves the caret in the text where it is. The last line can be
        // scrolled up to the top but no further.
        e->first_line = std::clamp(e->first_line + lines, 0, std::max(0, count - 1));
        refresh(h);
        return TRUE;
      }
      return FALSE;
    case EM_GETFIRSTVISIBLELINE: return e ? e->first_line : 0;
    case EM_GETRECT:
      if (e && lParam) *reinterpret_cast<RECT*>(lParam) = format_rect(h, *e);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (e) {
        // A null rectangle goes back to the client area less the margins. EM_SETRECTNP differs in
        // not repainting.
        e->format = lParam ? *reinterpret_cast<const RECT*>(lParam) : RECT{};
        if (m == EM_SETRECT) refresh(h);
      }
      return 0;
    case EM_SETPASSWORDCHAR:
      if (e) {
        // Zero turns masking off and shows the text itself.
        e->password = static_cast<char>(wParam);
        refresh(h);
      }
      return 0;
    case EM_GETPASSWORDCHAR: return e ? static_cast<BYTE>(e->password) : 0;
    case EM_SETREADONLY: {
      DWORD style = style_of(h);
      style = wParam ? (style | ES_READONLY) : (style & ~ES_READONLY);
      // The flag lives in the window style, which replace_selection reads at every change, so it
      // takes effect at once.
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(style));
      if (e) refresh(h);
      return TRUE;
    }
    case EM_FMTLINES: return wParam != 0;
    case EM_SETTABSTOPS: return TRUE;
  }
  return DefWindowProc(h, m, wParam, lParam);
}

}  // namespace

namespace win::detail {

void RegisterEditClass() {
  WNDCLASS wc;
  // CS_DBLCLKS is needed for the double-click message that selects a word, and CS_GLOBALCLASS lets
  // any module create the class by name.
  wc.style = CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS;
  wc.lpfnWndProc = edit_proc;
  wc.hCursor = LoadCursor(HINSTANCE{}, IDC_IBEAM);
  wc.lpszClassName = "EDIT";
  RegisterClass(&wc);
}

}  // namespace win::detail
