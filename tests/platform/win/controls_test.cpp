// The standard controls one by one: edit fields (limit, selection, undo,
// read-only, case, lines, wrapping, the clipboard), list boxes (sorting,
// finding, the three selection kinds, owner drawing), combo boxes (finding,
// dropping, the keyboard), buttons (three states, pressing off the button),
// scroll bars (arrows, trough, thumb), and what each paints.
#include "platform/win/controls.h"

#include "platform/win/bitmaprc.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/scrollbar.h"
#include "platform/win/surface.h"
#include "platform/win/syscolor.h"
#include "tests/platform/win/wintest.h"

namespace {

using wintest::Commands;
using wintest::Messages;
using Notes = std::vector<std::pair<int, UINT>>;

// Gives every test a visible parent of 600 by 400 at the screen's origin. Controls are made as its
// children, so their notifications arrive there and can be read from the log. Coordinates in the
// tests rely on this place and size, for example the points meant to miss a control.
class ControlsTest : public wintest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    parent_ = Make(WS_POPUP | WS_VISIBLE, 0, 0, 600, 400);
    // Narrowed to WM_COMMAND so that notifications can be counted; the scroll bar tests call
    // LogOnly again for their own message.
    LogOnly({WM_COMMAND});
  }
  // For a child window the menu parameter carries the control's id, which comes back as the first
  // half of each pair from Commands. A failed creation is only reported, not fatal, because the
  // ASSERT macros cannot be used in a function that returns a value.
  HWND Control(const char* cls, DWORD style, int x, int y, int cx, int cy, WORD id, const char* text = "") {
    HWND h = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_, HMENU{id}, HINSTANCE{},
                          nullptr);
    EXPECT_TRUE(h) << cls;
    return h;
  }
  LRESULT Send(HWND h, UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessage(h, m, w, l); }
  LRESULT SendText(HWND h, UINT m, WPARAM w, const char* text) {
    return SendMessage(h, m, w, reinterpret_cast<LPARAM>(text));
  }
  // These messages carry no buffer size, so an item must be shorter than 128 bytes. The zeroed
  // buffer makes a failed call read as an empty string.
  std::string ItemText(HWND h, UINT m, int i) {
    char buf[128] = {};
    SendMessage(h, m, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  // Counts one notification code from all controls of the parent together. Tests with several
  // controls that need to tell them apart compare the id as well.
  int Count(UINT code) {
    int n = 0;
    for (auto& c : Commands(parent_)) n += c.second == code ? 1 : 0;
    return n;
  }
  HWND parent_;
};

TEST_F(ControlsTest, EditLimitSelectionUndoAndCase) {
  HWND e = Control("EDIT", ES_AUTOHSCROLL | WS_BORDER, 10, 10, 200, 20, 1);
  SetFocus(e);
  // Seven keys against a limit of five: five change the text and two are reported as not fitting.
  Send(e, EM_LIMITTEXT, 5);
  wintest::Type("abcdefg");
  EXPECT_EQ(wintest::TextOf(e), "abcde");
  EXPECT_EQ(Count(EN_MAXTEXT), 2) << "one for each key that did not fit";
  EXPECT_EQ(Count(EN_CHANGE), 5);

  // Start and end travel packed in lParam. The range 1 to 3 covers "bc", so typing X turns "abcde"
  // into "aXde".
  Send(e, EM_SETSEL, 0, MAKELPARAM(1, 3));
  EXPECT_EQ(Send(e, EM_GETSEL), static_cast<LRESULT>(MAKELONG(1, 3)));
  wintest::Type("X");
  EXPECT_EQ(wintest::TextOf(e), "aXde") << "typing replaces the selection";
  EXPECT_TRUE(Send(e, EM_GETMODIFY));
  EXPECT_TRUE(Send(e, EM_CANUNDO));
  // Undo keeps a single step and swaps it with the present text, so a second undo brings the X
  // back.
  Send(e, WM_UNDO);
  EXPECT_EQ(wintest::TextOf(e), "abcde");
  Send(e, WM_UNDO);
  EXPECT_EQ(wintest::TextOf(e), "aXde") << "undo of the undo";

  Send(e, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  EXPECT_EQ(Send(e, EM_GETSEL), static_cast<LRESULT>(MAKELONG(0, 4))) << "-1 runs to the end";
  Send(e, WM_CUT);
  EXPECT_EQ(wintest::TextOf(e), "");
  EXPECT_EQ(win::CurrentHost().GetClipboardText(), "aXde");
  // The paste brings back the four characters that the cut put on the clipboard, and leaves the
  // caret behind them.
  wintest::Key('V', false, true);  // Ctrl+V
  EXPECT_EQ(wintest::TextOf(e), "aXde");

  // With no selection the text goes in at the caret. Four of the five places are taken, so only
  // the "l" fits.
  SendText(e, EM_REPLACESEL, 0, "longer than five");
  EXPECT_EQ(wintest::TextOf(e), "aXdel") << "the limit holds for the program's text too";
  Send(e, EM_SETREADONLY, TRUE);
  wintest::Type("q");
  EXPECT_EQ(wintest::TextOf(e), "aXdel");
  EXPECT_FALSE(win::TheNullHost().Beeps().empty());

  HWND upper = Control("EDIT", ES_UPPERCASE | ES_AUTOHSCROLL, 10, 40, 200, 20, 2);
  SetFocus(upper);
  wintest::Type("q7Hub");
  EXPECT_EQ(wintest::TextOf(upper), "Q7HUB");
  // The field converts text set by the program as well as typed keys.
  SetWindowText(upper, "mixed");
  EXPECT_EQ(wintest::TextOf(upper), "MIXED");
  EXPECT_FALSE(Send(upper, EM_GETMODIFY)) << "WM_SETTEXT clears the modified flag";
}

TEST_F(ControlsTest, EditSetTextNotifiesOnlyForSingleLines) {
  HWND single = Control("EDIT", ES_AUTOHSCROLL, 10, 10, 200, 20, 1);
  HWND multi = Control("EDIT", ES_MULTILINE | ES_AUTOVSCROLL, 10, 40, 200, 60, 2);
  // Cleared after both fields exist, so that only the two SetWindowText calls are judged.
  // EN_UPDATE has to come before EN_CHANGE, and the multi-line field must add nothing.
  wintest::Log().clear();
  SetWindowText(single, "a");
  SetWindowText(multi, "b");
  const Notes want = {{1, EN_UPDATE}, {1, EN_CHANGE}};
  EXPECT_EQ(Commands(parent_), want);
}

TEST_F(ControlsTest, MultiLineEditLinesReturnAndWrapping) {
  HWND e = Control("EDIT", ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN, 10, 10, 200, 80, 1);
  SetFocus(e);
  wintest::Type("one");
  wintest::Key(VK_RETURN);
  wintest::Type("second");
  EXPECT_EQ(wintest::TextOf(e), "one\r\nsecond");
  EXPECT_EQ(Send(e, EM_GETLINECOUNT), 2);
  EXPECT_EQ(Send(e, EM_LINEINDEX, 1), 5);
  EXPECT_EQ(Send(e, EM_LINELENGTH, 5), 6);
  EXPECT_EQ(Send(e, EM_LINEFROMCHAR, 4), 0);
  EXPECT_EQ(Send(e, EM_LINEINDEX, 2), -1);
  char buf[16];
  // EM_GETLINE reads the buffer's capacity from its first 16-bit word, low byte first: 16, then 0.
  // The text comes back without a NUL, so the returned length is used to read it.
  buf[0] = static_cast<char>(sizeof buf);
  buf[1] = 0;
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 6);
  EXPECT_EQ(std::string(buf, 6), "second");
  // Home goes to the start of the second line, position 5, where Backspace has the line end right
  // before it.
  wintest::Key(VK_HOME);
  wintest::Key(VK_BACK);
  EXPECT_EQ(wintest::TextOf(e), "onesecond") << "backspace takes the whole line end";
  // After the join the caret stands at 3, so Return splits the text in the same place again. End
  // then reaches 5 + 6 = 11.
  wintest::Key(VK_RETURN);
  wintest::Key(VK_END);
  EXPECT_EQ(HIWORD(Send(e, EM_GETSEL)), 11);
  // The caret is at column 6 and the line above has only three characters, so it lands at 3.
  wintest::Key(VK_UP);
  EXPECT_EQ(HIWORD(Send(e, EM_GETSEL)), 3) << "up to the end of the shorter line above";

  // Without ES_AUTOHSCROLL a multi-line field wraps at its width.
  HWND wrap = Control("EDIT", ES_MULTILINE, 10, 100, 80, 80, 2);
  SetWindowText(wrap, "interface speed duplex mode status");
  EXPECT_GT(Send(wrap, EM_GETLINECOUNT), 2);
  // The index counts in the stored text. The space at the break stays at the end of the first
  // line, so the character before the second line's start must be that space.
  const LRESULT second = Send(wrap, EM_LINEINDEX, 1);
  EXPECT_GT(second, 0);
  char text[64];
  GetWindowText(wrap, text, sizeof text);
  EXPECT_EQ(text[second - 1], ' ') << "broken at a space";

  // A single-line field without ES_AUTOHSCROLL takes what fits its width.
  HWND narrow = Control("EDIT", 0, 10, 200, 40, 20, 3);
  SetFocus(narrow);
  wintest::Type("0123456789012345");
  // How many digits fit depends on the font's widths, so the test asks only for more than none and
  // fewer than the sixteen typed.
  const std::size_t kept = wintest::TextOf(narrow).size();
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 16u);
  EXPECT_GT(Count(EN_MAXTEXT), 0);
}

TEST_F(ControlsTest, EditClickPutsTheCaretWhereThePointerIs) {
  HWND e = Control("EDIT", ES_AUTOHSCROLL, 10, 10, 300, 20, 1, "abcdef");
  // The points are given in the field's client coordinates and turned into screen coordinates,
  // because mouse input goes through the screen. At x 295 of 300 the click is far behind six
  // letters.
  wintest::ClickAt(wintest::ScreenPoint(e, POINT{295, 10}));
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(Send(e, EM_GETSEL), static_cast<LRESULT>(MAKELONG(6, 6))) << "past the text: the end";
  wintest::ClickAt(wintest::ScreenPoint(e, POINT{0, 10}));
  EXPECT_EQ(Send(e, EM_GETSEL), 0);
  wintest::DoubleClickAt(wintest::ScreenPoint(e, POINT{10, 10}));
  EXPECT_EQ(Send(e, EM_GETSEL), static_cast<LRESULT>(MAKELONG(0, 6))) << "a double click takes the word";
}

// UTF-8 in an edit field: typed as a byte per WM_CHAR, as the display host
// sends a character it has no key for; the caret, Backspace and Delete step
// over whole characters; the limit and a short buffer never keep half of one.
TEST_F(ControlsTest, EditTakesUtf8AWholeCharacterAtATime) {
  const std::string u = "\xC3\xBC", euro = "\xE2\x82\xAC";  // ü, €
  HWND e = Control("EDIT", ES_AUTOHSCROLL, 10, 10, 300, 20, 1);
  SetFocus(e);
  // The bytes are taken as unsigned char so that values above 0x7F do not turn negative on their
  // way in. The queue is pumped once after all bytes, so the parts of a character are waiting
  // together.
  auto type_bytes = [](const std::string& bytes) {
    for (unsigned char b : bytes) win::CharInput(b);
    wintest::Pump();
  };
  type_bytes("B" + u + "ro-" + euro);
  EXPECT_EQ(wintest::TextOf(e), "B" + u + "ro-" + euro);
  // Ten bytes' worth of care is not needed here: the count goes by characters, which are B, ü, r,
  // o, the hyphen and €.
  EXPECT_EQ(Count(EN_CHANGE), 6) << "one change a character, none for half of one";

  // With nothing selected both ends of the selection are the caret, so the low word is enough.
  auto caret = [&] { return static_cast<std::size_t>(LOWORD(Send(e, EM_GETSEL))); };
  struct Step {
    UINT vk;
    std::size_t caret;  // where the caret stands after the key
  } steps[] = {{VK_LEFT, 6}, {VK_LEFT, 5}, {VK_HOME, 0}, {VK_RIGHT, 1}, {VK_RIGHT, 3}, {VK_END, 9}};
  // Positions count bytes. The text has 1 + 2 + 3 + 3 = 9 of them, so Left from the end steps over
  // the euro sign to 6, and Right from 1 steps over the ü to 3.
  for (const Step& st : steps) {
    wintest::Key(st.vk);
    EXPECT_EQ(caret(), st.caret) << "after key " << st.vk;
  }
  wintest::Key(VK_BACK);
  EXPECT_EQ(wintest::TextOf(e), "B" + u + "ro-");
  // The caret is put before the ü, and one Delete must take both of its bytes.
  Send(e, EM_SETSEL, 0, MAKELPARAM(1, 1));
  wintest::Key(VK_DELETE);
  EXPECT_EQ(wintest::TextOf(e), "Bro-");

  // A byte that cannot continue a waiting character goes in as it is.
  SetWindowText(e, "");
  // The lead byte waits for a continuation byte, and "a" is none, so both are stored as they came.
  // The literal is in two pieces because "a" would otherwise be read as another hex digit.
  type_bytes("\xC3" "a");
  EXPECT_EQ(wintest::TextOf(e), "\xC3" "a");

  // Seven bytes of room take two euro signs, not two and a third of one.
  SetWindowText(e, "");
  Send(e, EM_LIMITTEXT, 7);
  // Two euro signs take six bytes; a third would need nine, and the one byte left over must stay
  // empty.
  type_bytes(euro + euro + euro);
  EXPECT_EQ(wintest::TextOf(e), euro + euro);
  SetWindowText(e, (u + u + u).c_str());
  // Six bytes leave five for text beside the NUL. Two ü take four, and the fifth must not receive
  // the first half of the third.
  char buf[6] = {};
  Send(e, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::string(buf), u + u) << "five bytes of room hold two of the three";
}

TEST_F(ControlsTest, ListBoxSortingFindingAndItemData) {
  HWND lb = Control("LISTBOX", LBS_SORT | LBS_NOTIFY | WS_VSCROLL, 10, 10, 150, 100, 1);
  for (const char* s : {"Port 3", "port 1", "Port 2", "Hub"}) SendText(lb, LB_ADDSTRING, 0, s);
  EXPECT_EQ(ItemText(lb, LB_GETTEXT, 0), "Hub");
  EXPECT_EQ(ItemText(lb, LB_GETTEXT, 1), "port 1") << "sorted without regard to case";
  // The forced place gives the order Zeta, Hub, port 1, Port 2, Port 3, which the indices below
  // refer to.
  EXPECT_EQ(SendText(lb, LB_INSERTSTRING, 0, "Zeta"), 0) << "LB_INSERTSTRING does not sort";
  // Set only now that the order is final, so that item i holds 100 + i and can be recognised after
  // others move.
  for (int i = 0; i < 5; ++i) Send(lb, LB_SETITEMDATA, i, 100 + i);
  struct Row {
    UINT message;
    int start;
    const char* text;
    LRESULT want;
  };
  const std::vector<Row> rows = {
      {LB_FINDSTRING, -1, "port", 2},        {LB_FINDSTRING, 2, "PORT", 3},
      {LB_FINDSTRING, 4, "port", 2},         {LB_FINDSTRING, -1, "none", LB_ERR},
      {LB_FINDSTRINGEXACT, -1, "port", LB_ERR}, {LB_FINDSTRINGEXACT, -1, "PORT 2", 3},
  };
  // A search begins with the item after the start and goes round past the end. From 4, the last
  // item, "port" is therefore found at 2. The exact search needs the whole text, so "port" alone
  // matches nothing.
  for (const Row& r : rows)
    EXPECT_EQ(SendText(lb, r.message, static_cast<WPARAM>(r.start), r.text), r.want)
        << r.text << " after " << r.start << " (wrapping round)";
  EXPECT_EQ(SendText(lb, LB_SELECTSTRING, static_cast<WPARAM>(-1), "hub"), 1);
  EXPECT_EQ(Send(lb, LB_GETCURSEL), 1);
  EXPECT_EQ(Send(lb, LB_GETITEMDATA, 1), 101);
  // Zeta goes, so Hub moves from 1 to 0. Its data, 101, and the selection go with it.
  EXPECT_EQ(Send(lb, LB_DELETESTRING, 0), 4) << "answers the count left";
  EXPECT_EQ(Send(lb, LB_GETCURSEL), 0) << "the selection moves with its item";
  EXPECT_EQ(Send(lb, LB_GETITEMDATA, 0), 101);
  EXPECT_EQ(Send(lb, LB_GETITEMDATA, 9), LB_ERR);
  EXPECT_EQ(Send(lb, LB_GETTEXTLEN, 9), LB_ERR);
  Send(lb, LB_DELETESTRING, 0);
  EXPECT_EQ(Send(lb, LB_GETCURSEL), LB_ERR) << "the selected item went";
  EXPECT_EQ(Count(LBN_SELCHANGE), 0) << "nothing the program did is told";
  Send(lb, LB_RESETCONTENT);
  EXPECT_EQ(Send(lb, LB_GETCOUNT), 0);
}

TEST_F(ControlsTest, ListBoxSelectionKinds) {
  HWND multi = Control("LISTBOX", LBS_MULTIPLESEL | LBS_NOTIFY, 10, 10, 150, 200, 1);
  HWND ext = Control("LISTBOX", LBS_EXTENDEDSEL | LBS_NOTIFY, 200, 10, 150, 200, 2);
  for (HWND lb : {multi, ext})
    for (const char* s : {"a", "b", "c", "d", "e"}) SendText(lb, LB_ADDSTRING, 0, s);
  // Clicks just inside the item's rectangle, which the list itself reports. The modifier keys are
  // held through the same input path as the mouse and are released again, so that the next click
  // starts without them.
  auto click = [&](HWND lb, int i, bool shift = false, bool ctrl = false) {
    RECT r;
    SendMessage(lb, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    if (shift) win::KeyInput(VK_SHIFT, true);
    if (ctrl) win::KeyInput(VK_CONTROL, true);
    wintest::ClickAt(wintest::ScreenPoint(lb, POINT{5, r.top + 2}));
    if (ctrl) win::KeyInput(VK_CONTROL, false);
    if (shift) win::KeyInput(VK_SHIFT, false);
    wintest::Pump();
  };
  // Eight places are enough for the five items. An error answer is negative and is taken as no
  // selection.
  auto selected = [&](HWND lb) {
    int items[8];
    LRESULT n = SendMessage(lb, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items));
    return std::vector<int>(items, items + (n > 0 ? n : 0));
  };
  click(multi, 1);
  click(multi, 3);
  click(multi, 1);
  // Item 1 is clicked twice and so ends up unselected; item 3 is clicked once.
  EXPECT_EQ(selected(multi), (std::vector<int>{3})) << "each click toggles";
  EXPECT_EQ(Send(multi, LB_GETSELCOUNT), 1);
  EXPECT_EQ(Send(multi, LB_SETCURSEL, 2), LB_ERR) << "no single selection here";
  // Index -1 stands for all items in LB_SETSEL.
  Send(multi, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(Send(multi, LB_GETSELCOUNT), 5);

  click(ext, 1);
  click(ext, 3, true);
  // The plain click on item 1 set the anchor, so Shift and item 3 select 1 to 3.
  EXPECT_EQ(selected(ext), (std::vector<int>{1, 2, 3})) << "Shift takes the range from the anchor";
  click(ext, 2, false, true);
  EXPECT_EQ(selected(ext), (std::vector<int>{1, 3})) << "Ctrl toggles one";
  click(ext, 4);
  EXPECT_EQ(selected(ext), (std::vector<int>{4})) << "a plain click starts over";
  int changes = 0;
  // Only control 2 counts here. It got four clicks, and each one changed its selection once; the
  // clicks on the first list carry id 1.
  for (auto& c : Commands(parent_)) changes += c == std::pair<int, UINT>{2, LBN_SELCHANGE};
  EXPECT_EQ(changes, 4);
  RECT r;
  SendMessage(ext, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  wintest::DoubleClickAt(wintest::ScreenPoint(ext, POINT{5, r.top + 2}));
  EXPECT_EQ(Commands(parent_).back(), (std::pair<int, UINT>{2, LBN_DBLCLK}));
}

TEST_F(ControlsTest, OwnerDrawnListAsksItsParent) {
  int measured = 0, drawn = 0, deleted = 0;
  DWORD deleted_data = 0;
  // Installed before the list is made, because WM_MEASUREITEM arrives while the list is being
  // created.
  wintest::TheHandler() = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_MEASUREITEM) {
      ++measured;
      reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 20;
      return TRUE;
    }
    if (m == WM_DRAWITEM) {
      ++drawn;
      return TRUE;
    }
    if (m == WM_DELETEITEM) {
      ++deleted;
      deleted_data = reinterpret_cast<DELETEITEMSTRUCT*>(l)->itemData;
      return TRUE;
    }
    return std::nullopt;
  };
  HWND lb = Control("LISTBOX", LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 10, 10, 150, 100, 1);
  // All items of a fixed list share one height, so the parent is asked once and not for each item.
  EXPECT_EQ(measured, 1);
  EXPECT_EQ(Send(lb, LB_GETITEMHEIGHT), 20);
  Send(lb, LB_ADDSTRING, 0, 0x1234);  // no strings: the value is the item data
  Send(lb, LB_ADDSTRING, 0, 0x5678);
  EXPECT_EQ(Send(lb, LB_GETITEMDATA, 1), 0x5678);
  // Without stored strings the search compares the value itself; 0x5678 is never used as a
  // pointer.
  EXPECT_EQ(Send(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), 0x5678), 1) << "found by its data";
  // Paints at once instead of waiting for the queue. Two rows of 20 fit in the height of 100, so
  // both items are drawn.
  UpdateWindow(lb);
  EXPECT_EQ(drawn, 2);
  // The parent is told with the item's data, which gives an owner the chance to free what the
  // value refers to.
  Send(lb, LB_DELETESTRING, 0);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(deleted_data, 0x1234u);
}

TEST_F(ControlsTest, ComboBoxFindingSelectingAndTheKeyboard) {
  HWND cb = Control("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 10, 10, 150, 120, 7);
  for (const char* s : {"Line", "Bar", "Pie"}) SendText(cb, CB_ADDSTRING, 0, s);
  for (int i = 0; i < 3; ++i) Send(cb, CB_SETITEMDATA, i, 32791 + i);
  RECT wr;
  GetWindowRect(cb, &wr);
  EXPECT_LT(wr.bottom - wr.top, 120) << "the window is as high as its field";
  EXPECT_EQ(SendText(cb, CB_SELECTSTRING, static_cast<WPARAM>(-1), "p"), 2);
  EXPECT_EQ(wintest::TextOf(cb), "Pie");
  // The search starts after Pie, the last item, and goes round past Bar to Line.
  EXPECT_EQ(SendText(cb, CB_SELECTSTRING, 2, "l"), 1) << "after the start, wrapping round";
  EXPECT_EQ(SendText(cb, CB_SELECTSTRING, static_cast<WPARAM>(-1), "x"), CB_ERR);
  EXPECT_EQ(Send(cb, CB_GETCURSEL), 1) << "a failed search keeps the selection";
  EXPECT_EQ(SendText(cb, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "bar"), 0);
  EXPECT_EQ(Send(cb, CB_GETITEMDATA, 1), 32792) << "data by position: Bar, Line, Pie";
  EXPECT_EQ(Count(CBN_SELCHANGE), 0);

  SetFocus(cb);
  // Down goes from Line to Pie. Unlike the selections made by message above, a key press is
  // reported to the parent.
  wintest::Key(VK_DOWN);
  EXPECT_EQ(Send(cb, CB_GETCURSEL), 2);
  EXPECT_EQ(Count(CBN_SELCHANGE), 1);
  wintest::Key('B');
  EXPECT_EQ(wintest::TextOf(cb), "Bar") << "a letter picks the next item that starts with it";
  wintest::Key(VK_F4);
  EXPECT_TRUE(Send(cb, CB_GETDROPPEDSTATE));
  // Escape gives up the list: CBN_SELENDCANCEL is sent, and CBN_CLOSEUP comes last.
  wintest::Key(VK_ESCAPE);
  EXPECT_FALSE(Send(cb, CB_GETDROPPEDSTATE));
  EXPECT_EQ(Commands(parent_).back(), (std::pair<int, UINT>{7, CBN_CLOSEUP}));
  EXPECT_EQ(Count(CBN_SELENDCANCEL), 1);
  wintest::Click(cb);
  EXPECT_TRUE(Send(cb, CB_GETDROPPEDSTATE));
  // This point lies on the parent, away from both the field and its list.
  wintest::ClickAt(POINT{500, 350});  // somewhere else
  EXPECT_FALSE(Send(cb, CB_GETDROPPEDSTATE)) << "a click outside closes the list";
  EXPECT_EQ(Count(CBN_SELENDCANCEL), 2);
  Send(cb, CB_SETCURSEL, static_cast<WPARAM>(-1));
  EXPECT_EQ(wintest::TextOf(cb), "");
  Send(cb, CB_RESETCONTENT);
  EXPECT_EQ(Send(cb, CB_GETCOUNT), 0);
}

TEST_F(ControlsTest, TheDroppedListIsAPopUpOfItsOwnThatScrollsAndChooses) {
  // Twelve items and room for a few: the list needs its scroll bar.
  HWND cb = Control("COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 100, 7);
  for (int i = 1; i <= 12; ++i) SendText(cb, CB_ADDSTRING, 0, ("Port " + std::to_string(i)).c_str());
  RECT wr, cr;
  GetWindowRect(cb, &wr);
  GetClientRect(cb, &cr);
  EXPECT_EQ(cr.right, wr.right - wr.left) << "no scroll bar beside the field: WS_VSCROLL is the list's";
  // The window on the screen where the list drops.
  auto window_there = [&] {
    RECT d;
    Send(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&d));
    return WindowFromPoint(POINT{(d.left + d.right) / 2, (d.top + d.bottom) / 2});
  };
  auto class_of = [](HWND h) {
    char name[32] = {};
    GetClassName(h, name, sizeof name);
    return std::string(name);
  };
  EXPECT_EQ(window_there(), parent_);

  wintest::Click(cb);
  ASSERT_TRUE(Send(cb, CB_GETDROPPEDSTATE));
  HWND list = window_there();
  ASSERT_EQ(class_of(list), "ComboLBox") << "the dropped list is a window of its own";
  RECT lr, dropped;
  GetWindowRect(list, &lr);
  Send(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_TRUE(EqualRect(&lr, &dropped)) << "where the combo box says it drops";
  EXPECT_EQ(lr.top, wr.bottom) << "right under the field";
  EXPECT_FALSE(GetWindowLong(list, GWL_STYLE) & WS_CHILD) << "a pop-up, so nothing clips it to the dialog";
  EXPECT_EQ(GetWindow(list, GW_OWNER), parent_) << "over the combo box's window";
  EXPECT_EQ(GetActiveWindow(), parent_) << "never the active window";
  EXPECT_EQ(GetFocus(), cb);
  ASSERT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
  // The list must have painted before its recording can be searched for text.
  wintest::Pump();
  const auto& painted = win::WindowRecording(list).Texts();
  EXPECT_NE(std::find(painted.begin(), painted.end(), "Port 1"), painted.end()) << "the list draws the items";

  // Its scroll bar's lower arrow scrolls by one item, and the list stays.
  wintest::ClickAt(POINT{lr.right - 4, lr.bottom - 4});
  EXPECT_TRUE(Send(cb, CB_GETDROPPEDSTATE));
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 1);
  // The first row is Port 2 now: a click on it chooses it and closes the list.
  const int ih = static_cast<int>(Send(cb, CB_GETITEMHEIGHT));
  // The 1 skips the border and half an item height reaches the middle of the first row. After
  // scrolling by one, that row shows item 1, "Port 2".
  wintest::ClickAt(POINT{lr.left + 10, lr.top + 1 + ih / 2});
  EXPECT_FALSE(Send(cb, CB_GETDROPPEDSTATE));
  EXPECT_EQ(wintest::TextOf(cb), "Port 2");
  EXPECT_EQ(Count(CBN_SELENDOK), 1);
  EXPECT_FALSE(IsWindow(list)) << "the list's window goes when it closes";
  EXPECT_NE(GetCapture(), cb) << "and the next click is the next window's";

  // From the keyboard the selection stays in view.
  wintest::Key(VK_F4);
  // The window has to be looked up again, since the earlier one was destroyed when its list
  // closed.
  list = window_there();
  ASSERT_EQ(class_of(list), "ComboLBox");
  GetWindowRect(list, &lr);
  // The 2 is the border above and below. Fewer than ten rows means that item 9 cannot be seen from
  // the top, so the list has to scroll for the check below to hold.
  const int rows = static_cast<int>(lr.bottom - lr.top - 2) / ih;
  ASSERT_LT(rows, 10);
  // The selection starts at item 1, so eight steps down end at item 9, "Port 10".
  for (int i = 0; i < 8; ++i) wintest::Key(VK_DOWN);
  EXPECT_EQ(Send(cb, CB_GETCURSEL), 9);
  const int top = GetScrollPos(list, SB_VERT);
  EXPECT_LE(top, 9);
  EXPECT_GT(top + rows, 9) << "Port 10 is among the rows shown";
  wintest::Key(VK_RETURN);
  EXPECT_EQ(wintest::TextOf(cb), "Port 10");
  EXPECT_FALSE(IsWindow(list));
}

TEST_F(ControlsTest, ButtonsThreeStatesAndPressingOffTheButton) {
  HWND tri = Control("BUTTON", BS_AUTO3STATE, 10, 10, 100, 20, 1, "Mode");
  // The box starts unchecked, so three clicks go round all its states and end where they began.
  for (UINT want : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
    wintest::Click(tri);
    EXPECT_EQ(Send(tri, BM_GETCHECK), want);
  }
  HWND push = Control("BUTTON", BS_PUSHBUTTON, 10, 40, 100, 20, 2, "Apply");
  // The second point is 300 pixels to the right, beyond the button's width of 100.
  POINT on = wintest::Center(push), off{on.x + 300, on.y};
  win::MouseInput(WM_LBUTTONDOWN, on);
  wintest::Pump();
  EXPECT_TRUE(Send(push, BM_GETSTATE) & BST_PUSHED);
  // The capture is what brings the move and the release to the button although the pointer has
  // left it.
  EXPECT_EQ(GetCapture(), push);
  win::MouseInput(WM_MOUSEMOVE, off);
  wintest::Pump();
  EXPECT_FALSE(Send(push, BM_GETSTATE) & BST_PUSHED) << "looks raised while the pointer is off it";
  win::MouseInput(WM_LBUTTONUP, off);
  wintest::Pump();
  EXPECT_EQ(GetCapture(), HWND{});
  int clicks = 0;
  for (auto& c : Commands(parent_)) clicks += c == std::pair<int, UINT>{2, BN_CLICKED};
  EXPECT_EQ(clicks, 0) << "let go off the button: no click";
  // The press above gave the button the focus, so the key goes to it although no click came of
  // that press.
  wintest::Key(VK_SPACE);
  EXPECT_EQ(Commands(parent_).back(), (std::pair<int, UINT>{2, BN_CLICKED})) << "the space bar clicks";
  EnableWindow(push, FALSE);
  wintest::Click(push);
  EXPECT_EQ(Commands(parent_).back(), (std::pair<int, UINT>{2, BN_CLICKED}));
  // Four in all: three clicks on the three-state box and one from the space bar. The disabled
  // button adds none.
  EXPECT_EQ(Commands(parent_).size(), 4u) << "a disabled button takes no clicks";
}

TEST_F(ControlsTest, ScrollBarArrowsTroughAndThumb) {
  HWND sb = Control("SCROLLBAR", SBS_HORZ, 10, 10, 200, 17, 9);
  SetScrollRange(sb, SB_CTL, 0, 100, FALSE);
  // The answer is the previous position, 0, and not the new one. The 150 asked for is beyond the
  // range and becomes 100.
  EXPECT_EQ(SetScrollPos(sb, SB_CTL, 150, TRUE), 0);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 100) << "kept inside the range";
  SetScrollPos(sb, SB_CTL, 50, TRUE);
  LogOnly({WM_HSCROLL});
  // Collects the scroll codes and empties the log, so that each call covers only the input since
  // the last one. The control's handle is in the high word of lParam; the low word is left for a
  // position.
  auto codes = [&] {
    std::vector<UINT> out;
    for (auto& s : Messages(parent_, WM_HSCROLL)) {
      EXPECT_EQ(HIWORD(s.lParam), sb.raw()) << "names the control";
      out.push_back(static_cast<UINT>(s.wParam));
    }
    wintest::Log().clear();
    return out;
  };
  // At x 195 of 200 the click is on the right arrow. The one at 25 below is past the left arrow
  // but short of the thumb.
  wintest::ClickAt(wintest::ScreenPoint(sb, POINT{195, 8}));
  EXPECT_EQ(codes(), (std::vector<UINT>{SB_LINERIGHT, SB_ENDSCROLL}));
  wintest::ClickAt(wintest::ScreenPoint(sb, POINT{25, 8}));
  EXPECT_EQ(codes(), (std::vector<UINT>{SB_PAGELEFT, SB_ENDSCROLL})) << "the trough left of the thumb";
  // The thumb of position 50 lies in the middle of the track.
  const POINT thumb = wintest::ScreenPoint(sb, POINT{100, 8});
  win::MouseInput(WM_LBUTTONDOWN, thumb);
  // Drags the thumb 40 pixels to the right and lets go there. The owner first hears of the
  // tracking, then of the final position, then of the end.
  win::MouseInput(WM_MOUSEMOVE, POINT{thumb.x + 40, thumb.y});
  win::MouseInput(WM_LBUTTONUP, POINT{thumb.x + 40, thumb.y});
  wintest::Pump();
  auto seen = Messages(parent_, WM_HSCROLL);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].wParam, SB_THUMBTRACK);
  EXPECT_GT(static_cast<short>(LOWORD(seen[0].lParam)), 50);
  EXPECT_EQ(seen[1].wParam, SB_THUMBPOSITION);
  // The button is released where the last move ended, so both messages must name the same
  // position.
  EXPECT_EQ(LOWORD(seen[1].lParam), LOWORD(seen[0].lParam));
  EXPECT_EQ(seen[2].wParam, SB_ENDSCROLL);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 50) << "the owner moves the thumb itself";
}

TEST_F(ControlsTest, AWindowsOwnScrollBarTellsTheWindow) {
  HWND w = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 300, 0, 200, 200);
  SetScrollRange(w, SB_VERT, 0, 10, FALSE);
  LogOnly({WM_VSCROLL});
  RECT r;
  GetWindowRect(w, &r);
  // Five pixels in from the lower right corner is the down arrow, as the window has only a
  // vertical bar.
  wintest::ClickAt(POINT{r.right - 5, r.bottom - 5});
  auto seen = Messages(w, WM_VSCROLL);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].wParam, SB_LINEDOWN);
  EXPECT_EQ(HIWORD(seen[0].lParam), 0) << "no control: the window's own bar";
  // Bypasses the mouse: the code is handed straight to the window's bar and must reach the window
  // as the same WM_VSCROLL message. It is the last one logged, so no end message follows it.
  win::ScrollBarInput(w, SB_VERT, SB_PAGEDOWN, 0);
  EXPECT_EQ(Messages(w, WM_VSCROLL).back().wParam, SB_PAGEDOWN) << "a host's own scroll bar widget";
}

TEST_F(ControlsTest, AnIconControlShowsTheIconItsTextNamesOnTheDialogsBackground) {
  const HINSTANCE program = win::RegisterProgram("ICONTEST");
  // The icon is registered in two steps: the picture under a name, then icon number 2 pointing to
  // that name. The static control's text "#2" leads back through both.
  win::RegisterBitmap(program, "ICONTEST_ICON", win::BitmapFromPicture({"rw", "wr"}, {{'r', RGB(255, 0, 0)}}));
  win::RegisterIcon(program, MAKEINTRESOURCE(2), "ICONTEST_ICON");
  struct Row {
    const char* name;
    const char* text;
    bool drawn;
  };
  const Row rows[] = {{"icon 2 of the program", "#2", true}, {"an icon it does not have", "#3", false}};
  // The dialog's grey, as a dialog answers for its static controls.
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  // The brush handle is the answer to WM_CTLCOLOR, and the control has to fill its background with
  // it.
  wintest::TheHandler() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CTLCOLOR) return grey.raw();
    return std::nullopt;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A size of 20 by 20 is asked for, but an icon control takes the system's icon size instead.
    HWND icon = CreateWindow("STATIC", r.text, WS_CHILD | WS_VISIBLE | SS_ICON, 10, 10, 20, 20, parent_, HMENU{9},
                             program, nullptr);
    ASSERT_TRUE(icon);
    RECT rc;
    GetClientRect(icon, &rc);
    EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXICON)) << "as large as an icon";
    EXPECT_EQ(rc.bottom, GetSystemMetrics(SM_CYICON));
    // Drops what was drawn so far, then asks for a full repaint, so that the counts below cover
    // that one paint.
    win::WindowRecording(icon).Clear();
    InvalidateRect(icon, nullptr, TRUE);
    wintest::Pump();
    const auto blits = win::WindowRecording(icon).OfKind(win::CallKind::kBlit);
    const auto fills = win::WindowRecording(icon).OfKind(win::CallKind::kFillRect);
    ASSERT_FALSE(fills.empty()) << "never an unpainted area";
    EXPECT_EQ(fills.front()->color, RGB(192, 192, 192)) << "the dialog's own background, not white";
    // The unknown icon must draw no picture, yet the fill checked above is required in both rows.
    ASSERT_EQ(blits.size(), r.drawn ? 1u : 0u);
    if (r.drawn) {
      EXPECT_EQ(blits[0]->rect.right - blits[0]->rect.left, 32) << "the picture stretched to the icon's size";
      // The source is two pixels wide and the target 32, which shows that the whole picture was
      // stretched.
      EXPECT_EQ(blits[0]->src_width, 2);
    }
    DestroyWindow(icon);
  }
  // The handler gives out the grey brush, so it is removed before the brush is deleted.
  wintest::TheHandler() = nullptr;
  DeleteObject(grey);
}

TEST_F(ControlsTest, ControlsPaintTheirTextOnTheRecordingSurface) {
  HWND s = Control("STATIC", SS_LEFT, 10, 10, 120, 16, 1, "&Component:");
  HWND b = Control("BUTTON", BS_PUSHBUTTON, 10, 30, 80, 24, 2, "Apply");
  HWND c = Control("BUTTON", BS_AUTOCHECKBOX, 10, 60, 120, 20, 3, "Secure");
  HWND e = Control("EDIT", ES_AUTOHSCROLL | WS_BORDER, 10, 90, 120, 20, 4, "10.1.2.3");
  HWND p = Control("EDIT", ES_AUTOHSCROLL | ES_PASSWORD, 10, 120, 120, 20, 5, "secret");
  HWND l = Control("LISTBOX", WS_BORDER, 150, 10, 120, 60, 6);
  SendText(l, LB_ADDSTRING, 0, "00C0F0112233");
  HWND cb = Control("COMBOBOX", CBS_DROPDOWNLIST, 150, 80, 120, 100, 7);
  SendText(cb, CB_ADDSTRING, 0, "Slot 1");
  // A drop-down list's field shows the selected item, so without a selection there would be no
  // text to find.
  Send(cb, CB_SETCURSEL, 0);
  wintest::Pump();
  // The bar after each piece keeps texts from separate drawing calls apart, so a search cannot
  // match across two of them.
  auto texts = [](HWND h) {
    std::string all;
    for (const std::string& t : win::WindowRecording(h).Texts()) all += t + "|";
    return all;
  };
  EXPECT_NE(texts(s).find("Component:"), std::string::npos) << texts(s);
  EXPECT_NE(texts(b).find("Apply"), std::string::npos) << texts(b);
  EXPECT_NE(texts(c).find("Secure"), std::string::npos) << texts(c);
  EXPECT_NE(texts(e).find("10.1.2.3"), std::string::npos) << texts(e);
  // One star for each of the six letters of "secret"; the next check makes sure that the text
  // itself is not drawn as well.
  EXPECT_NE(texts(p).find("******"), std::string::npos) << "masked: " << texts(p);
  EXPECT_EQ(texts(p).find("secret"), std::string::npos);
  EXPECT_NE(texts(l).find("00C0F0112233"), std::string::npos) << texts(l);
  EXPECT_NE(texts(cb).find("Slot 1"), std::string::npos) << texts(cb);
}

}  // namespace
