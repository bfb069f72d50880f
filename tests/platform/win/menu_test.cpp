// Menus and accelerators under the null host: templates, item state by
// command and by position, menu bars of windows, the messages of a person's
// choice, TrackPopupMenu answered from the script, system menus, and
// accelerator keys turned into WM_COMMAND.
#include "platform/win/menu.h"

#include "tests/platform/win/wintest.h"

namespace {

using wintest::Messages;

// Builds most of its menus from one registered template and checks them from two sides: by reading
// structure and item state back through the handles, and by making a person's choices and looking
// at the messages that reach the window. Posted commands show up in the message log only after a
// pump. Menus are counted around each test, so each one has to go by a direct call, with its
// parent menu, or with the window it is attached to.
constexpr HINSTANCE kModule{90};

// Menu 12 of the domain view, in part.
win::MenuTemplate DomainMenu() {
  // The tests rely on these positions: File is 0, with its separator at 2 and Exit at 3; Graph is
  // 1; Statistics is 2, with a nested pop-up at 1; Help is 3 and a plain command. 1232 starts
  // grayed and 1240 checked.
  return {
      {"&File",
       {{"Print &Port Table", 1231}, {"Print &Traffic", 1232, MF_GRAYED}, win::MenuSeparator(), {"E&xit", 57665}}},
      {"&Graph", {{"Show &Utilization", 1240, MF_CHECKED}, {"Show &Errors", 1250}}},
      {"&Statistics", {{"Domain &Port Statistics", 2111}, {"&More", {{"&Recommendation", 2110}}}}},
      {"&Help", 57666},
  };
}

class MenuTest : public wintest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // Taken before the template is registered, so registration must not add to the count either.
    menus_ = win::MenuCount();
    win::RegisterMenu(kModule, 12, DomainMenu());
  }
  void TearDown() override {
    // The base class has to clean up before the count: the accelerator test, for one, leaves its
    // frame and the attached menu bar standing.
    WindowFixture::TearDown();
    EXPECT_EQ(win::MenuCount(), menus_) << "menus left behind";
  }
  std::string Text(HMENU m, UINT item, UINT flags) {
    char buf[64];
    GetMenuString(m, item, buf, sizeof buf, flags);
    return buf;
  }
  std::size_t menus_ = 0;
};

TEST_F(MenuTest, ATemplateBecomesMenusAndPopUps) {
  HMENU bar = LoadMenu(kModule, MAKEINTRESOURCE(12));
  ASSERT_TRUE(bar);
  // The template is found by module and number together; a mismatch in either gives a null handle.
  EXPECT_EQ(LoadMenu(kModule, MAKEINTRESOURCE(13)), HMENU{});
  EXPECT_EQ(LoadMenu(HINSTANCE{91}, MAKEINTRESOURCE(12)), HMENU{}) << "another module's";
  EXPECT_EQ(GetMenuItemCount(bar), 4);
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_TRUE(file);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  // Positions include the separator, which is why Exit is at 3 and not at 2.
  EXPECT_EQ(GetMenuItemID(file, 3), 57665u);
  EXPECT_EQ(GetMenuItemID(bar, 0), kMenuItemNotFound) << "a pop-up has no id";
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), MF_SEPARATOR);
  // The item count sits in the high byte: File has 4 items, so 4 << 8 gives 0x400, combined with
  // MF_POPUP.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), (4u << 8) | MF_POPUP) << "a pop-up: its item count";
  EXPECT_EQ(Text(bar, 1, MF_BYPOSITION), "&Graph");
  EXPECT_EQ(Text(bar, 2110, MF_BYCOMMAND), "&Recommendation") << "found two levels down";
  EXPECT_EQ(GetMenuItemID(bar, 3), 57666u) << "a command on the bar itself";
  DestroyMenu(bar);
  EXPECT_FALSE(IsMenu(file)) << "its pop-ups go with it";
}

TEST_F(MenuTest, EnableCheckAndGrayByCommandAndByPosition) {
  HMENU bar = LoadMenu(kModule, MAKEINTRESOURCE(12));
  // Each row makes one call and checks two things: the returned previous state, and the new state
  // read back from the bar by command.
  struct Row {
    const char* name;
    std::function<UINT()> call;
    UINT answer;  // the previous state
    UINT id;
    UINT state_after;
  };
  // The by-position row needs the pop-up itself: position 0 in it is command 1240, which is then
  // read back through the bar.
  HMENU graph = GetSubMenu(bar, 1);
  // All rows work on one menu, but each names a different command, so every starting state is
  // still the template's. MF_BYCOMMAND is zero, so rows that leave it out still address by
  // command.
  const std::vector<Row> rows = {
      {"gray an enabled item", [&] { return EnableMenuItem(bar, 1231, MF_BYCOMMAND | MF_GRAYED); }, MF_ENABLED, 1231,
       MF_GRAYED},
      {"enable a grayed one", [&] { return EnableMenuItem(bar, 1232, MF_BYCOMMAND | MF_ENABLED); }, MF_GRAYED, 1232,
       MF_ENABLED},
      {"disable without gray", [&] { return EnableMenuItem(bar, 57665, MF_DISABLED); }, MF_ENABLED, 57665,
       MF_DISABLED},
      {"uncheck by position", [&] { return CheckMenuItem(graph, 0, MF_BYPOSITION | MF_UNCHECKED); }, MF_CHECKED,
       1240, MF_UNCHECKED},
      {"check a deep one", [&] { return CheckMenuItem(bar, 2110, MF_CHECKED); }, MF_UNCHECKED, 2110, MF_CHECKED},
      {"no such command", [&] { return EnableMenuItem(bar, 4711, MF_GRAYED); }, kMenuItemNotFound, 4711,
       kMenuItemNotFound},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.call(), r.answer) << r.name;
    EXPECT_EQ(GetMenuState(bar, r.id, MF_BYCOMMAND), r.state_after) << r.name;
  }
  DestroyMenu(bar);
}

TEST_F(MenuTest, ItemsAreInsertedChangedDeletedAndRemoved) {
  HMENU bar = LoadMenu(kModule, MAKEINTRESOURCE(12));
  HMENU file = GetSubMenu(bar, 0);
  // Goes in at position 3 and pushes Exit from 3 to 4.
  EXPECT_TRUE(InsertMenu(file, 57665, MF_BYCOMMAND | MF_STRING, 1236, "Save R&ecommendation"));
  EXPECT_EQ(GetMenuItemID(file, 3), 1236u) << "before the item named";
  // Replaces the item in place, id included, so 1236 can no longer be found afterwards.
  EXPECT_TRUE(ModifyMenu(file, 1236, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 1237, "&Abort Load Balance Manager"));
  EXPECT_EQ(GetMenuState(file, 1237, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(file, 1236, MF_BYCOMMAND), kMenuItemNotFound);
  EXPECT_TRUE(AppendMenu(file, MF_STRING, 9, "&Nine"));
  // Four from the template, one inserted and one appended; the modification added none.
  EXPECT_EQ(GetMenuItemCount(file), 6);
  EXPECT_TRUE(DeleteMenu(file, 9, MF_BYCOMMAND));
  EXPECT_FALSE(DeleteMenu(file, 9, MF_BYCOMMAND));
  HMENU graph = GetSubMenu(bar, 1);
  EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(graph)) << "RemoveMenu keeps the pop-up";
  EXPECT_EQ(GetMenuItemCount(bar), 3);
  // With Graph removed, Statistics has moved up from position 2 to 1.
  HMENU stats = GetSubMenu(bar, 1);
  EXPECT_TRUE(DeleteMenu(bar, 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(stats)) << "DeleteMenu destroys it";
  // The removed pop-up no longer hangs under the bar, so destroying the bar would not reach it and
  // the menu count would be off by one.
  DestroyMenu(graph);
  DestroyMenu(bar);
}

TEST_F(MenuTest, AMenuGivenAtCreationBelongsToItsWindow) {
  HMENU bar = LoadMenu(kModule, MAKEINTRESOURCE(12));
  HWND w = CreateWindow("STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, HWND{}, bar, HINSTANCE{}, nullptr);
  ASSERT_TRUE(w);
  EXPECT_EQ(GetMenu(w), bar);
  EXPECT_EQ(win::MenuWindow(bar), w);
  // Position 2 and then 1 lead to the pop-up nested in Statistics; from there the search has to
  // climb two levels to the bar and its window.
  EXPECT_EQ(win::MenuWindow(GetSubMenu(GetSubMenu(bar, 2), 1)), w);
  // Takes the attached menu along, so this test needs no DestroyMenu to satisfy the fixture's
  // count.
  DestroyWindow(w);
}

TEST_F(MenuTest, AWindowsMenuBarAndAPersonsChoice) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HMENU bar = LoadMenu(kModule, MAKEINTRESOURCE(12));
  ASSERT_TRUE(SetMenu(w, bar));
  EXPECT_EQ(GetMenu(w), bar);
  EXPECT_EQ(win::MenuWindow(GetSubMenu(GetSubMenu(bar, 2), 1)), w) << "from a pop-up up to its window";
  LogOnly({WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND, WM_MENUSELECT});
  // The program keeps item state up to date when a pop-up opens.
  wintest::TheHandler() = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    // wParam carries the handle of the pop-up that opens, which lets the handler act on File and
    // leave Graph alone.
    if (m == WM_INITMENUPOPUP && HMENU{static_cast<WORD>(wp)} == GetSubMenu(bar, 0))
      EnableMenuItem(bar, 1231, MF_GRAYED);
    return std::nullopt;
  };
  win::InitMenuPopup(w, GetSubMenu(bar, 0), 0, false);
  // Opened right after File with no choice in between, so both belong to one session: one
  // WM_INITMENU, two WM_INITMENUPOPUP.
  win::InitMenuPopup(w, GetSubMenu(bar, 1), 1, false);
  EXPECT_EQ(Messages(w, WM_INITMENU).size(), 1u) << "once per menu session";
  ASSERT_EQ(Messages(w, WM_INITMENUPOPUP).size(), 2u);
  EXPECT_EQ(Messages(w, WM_INITMENUPOPUP)[1].lParam, MAKELPARAM(1, 0)) << "position, not the system menu";
  // The template has 1231 enabled; only the handler's answer to the opening of File grayed it, so
  // the refusal shows that the state is looked up at the time of the choice.
  EXPECT_FALSE(win::ChooseMenuItem(w, 1231)) << "grayed by the program";
  EXPECT_TRUE(win::ChooseMenuItem(w, 1240));
  EXPECT_TRUE(Messages(w, WM_COMMAND).empty()) << "posted, not sent";
  wintest::Pump();
  ASSERT_EQ(Messages(w, WM_COMMAND).size(), 1u);
  EXPECT_EQ(Messages(w, WM_COMMAND)[0].wParam, 1240u);
  EXPECT_EQ(Messages(w, WM_COMMAND)[0].lParam, 0) << "a menu command";
  // After a choice the next opening starts a session of its own, so WM_INITMENU comes a second
  // time.
  win::InitMenuPopup(w, GetSubMenu(bar, 0), 0, false);
  EXPECT_EQ(Messages(w, WM_INITMENU).size(), 2u) << "a new session";

  DestroyMenu(bar);
  EXPECT_EQ(GetMenu(w), HMENU{}) << "a destroyed menu bar is gone from its window";
  SetMenu(w, LoadMenu(kModule, MAKEINTRESOURCE(12)));
  DestroyWindow(w);  // and destroys its menu
}

TEST_F(MenuTest, TrackPopupMenuAsksTheHost) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 1240, "Show &Utilization");
  AppendMenu(popup, MF_STRING | MF_GRAYED, 1250, "Show &Errors");
  LogOnly({WM_INITMENUPOPUP, WM_COMMAND});
  win::NullHost& host = win::TheNullHost();
  // The answer has to be queued before the call, which takes it from the host while it runs.
  host.QueueMenuChoice(1240);
  EXPECT_TRUE(TrackPopupMenu(popup, TPM_RIGHTBUTTON, 120, 80, 0, w, nullptr));
  ASSERT_EQ(host.TrackedMenus().size(), 1u);
  EXPECT_EQ(host.TrackedMenus()[0].menu, popup);
  EXPECT_EQ(host.TrackedMenus()[0].pt, (POINT{120, 80}));
  EXPECT_EQ(Messages(w, WM_INITMENUPOPUP).size(), 1u) << "the program could update the items first";
  wintest::Pump();
  ASSERT_EQ(Messages(w, WM_COMMAND).size(), 1u);
  EXPECT_EQ(Messages(w, WM_COMMAND)[0].wParam, 1240u);
  // One answer for two calls: the first receives the grayed 1250, the second finds nothing queued.
  host.QueueMenuChoice(1250);
  TrackPopupMenu(popup, 0, 0, 0, 0, w, nullptr);
  TrackPopupMenu(popup, 0, 0, 0, 0, w, nullptr);  // nothing chosen
  wintest::Pump();
  EXPECT_EQ(Messages(w, WM_COMMAND).size(), 1u) << "a grayed item and no choice give no command";
  host.QueueMenuChoice(1240);
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, w, nullptr), 1240);
  wintest::Pump();
  EXPECT_EQ(Messages(w, WM_COMMAND).size(), 1u) << "TPM_RETURNCMD answers instead of posting";
  // The first three calls sent one each; the fourth, with TPM_NONOTIFY, added none.
  EXPECT_EQ(Messages(w, WM_INITMENUPOPUP).size(), 3u) << "TPM_NONOTIFY";
  // The pop-up was shown for the window but never attached to it, so it does not go with the
  // window.
  DestroyMenu(popup);
}

TEST_F(MenuTest, TheSystemMenu) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HWND dlg = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 100, 100, frame);
  HMENU sys = GetSystemMenu(frame, FALSE);
  ASSERT_TRUE(sys);
  EXPECT_EQ(GetSystemMenu(frame, FALSE), sys) << "one copy per window";
  // Separators are left out here, so the comparison covers the commands and their order.
  std::vector<UINT> ids;
  for (const win::MenuItemInfo& it : win::MenuItems(sys))
    if (!(it.flags & MF_SEPARATOR)) ids.push_back(it.id);
  EXPECT_EQ(ids, (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE, SC_TASKLIST}));
  EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND), MF_GRAYED) << "nothing to restore";
  std::vector<UINT> dlg_ids;
  // Nothing is filtered this time: the dialog's menu must consist of exactly these two items,
  // without a separator between them.
  for (const win::MenuItemInfo& it : win::MenuItems(GetSystemMenu(dlg, FALSE))) dlg_ids.push_back(it.id);
  EXPECT_EQ(dlg_ids, (std::vector<UINT>{SC_MOVE, SC_CLOSE}));
  LogOnly({WM_SYSCOMMAND});
  // The last argument directs the choice to the system menu, so it arrives as WM_SYSCOMMAND
  // instead of WM_COMMAND.
  EXPECT_TRUE(win::ChooseMenuItem(frame, SC_MINIMIZE, true));
  wintest::Pump();
  ASSERT_EQ(Messages(frame, WM_SYSCOMMAND).size(), 1u);
  EXPECT_TRUE(IsIconic(frame));
  EXPECT_EQ(GetSystemMenu(frame, TRUE), HMENU{}) << "reverted: the copy goes";
}

TEST_F(MenuTest, AcceleratorsTurnKeysIntoCommands) {
  // Table 2 of the switch program's main frame.
  win::RegisterAccelerators(kModule, 2,
                            {{FVIRTKEY | FCONTROL, 'N', 57669},
                             {FVIRTKEY, VK_F1, 57669},
                             {FVIRTKEY | FCONTROL, 'P', 57607},
                             {FVIRTKEY, VK_F6, 57680},
                             {FVIRTKEY | FSHIFT, VK_F6, 57681},
                             {FVIRTKEY | FSHIFT, VK_F1, 57668},
                             {FVIRTKEY | FCONTROL, 'S', 57668},
                             {0, '?', 57666}});
  HACCEL accel = LoadAccelerators(kModule, MAKEINTRESOURCE(2));
  ASSERT_TRUE(accel);
  EXPECT_EQ(LoadAccelerators(kModule, MAKEINTRESOURCE(2)), accel) << "the same handle every time";
  EXPECT_EQ(LoadAccelerators(kModule, MAKEINTRESOURCE(3)), HACCEL{});
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 57607, "&Print\tCtrl+P");
  // With MF_POPUP the id parameter carries the pop-up's handle; from here on file belongs to bar.
  AppendMenu(bar, MF_POPUP, file.raw(), "&File");
  SetMenu(frame, bar);
  bool print_enabled = true;
  wintest::TheHandler() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The item's state changes only here. Graying Print can therefore stop Ctrl+P only if the
    // accelerator has WM_INITMENUPOPUP sent before it looks at the item.
    if (m == WM_INITMENUPOPUP) EnableMenuItem(bar, 57607, print_enabled ? MF_ENABLED : MF_GRAYED);
    return std::nullopt;
  };
  // The frame's loop: the accelerators first.
  win::SetPumpDispatcher([&](const MSG& msg) {
    // TranslateAccelerator takes a writable message, while the dispatcher is given a const one.
    MSG m = msg;
    // A key that became a command is neither translated nor dispatched, so it does not produce a
    // character as well.
    if (!TranslateAccelerator(frame, accel, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  });
  LogOnly({WM_COMMAND});
  // Empties the log after reading, so each call returns only the commands since the previous one.
  // The 1 in the high word of lParam tells an accelerator from a menu choice, which has 0.
  auto commands = [&] {
    std::vector<WPARAM> out;
    for (const auto& s : Messages(frame, WM_COMMAND)) {
      EXPECT_EQ(s.lParam, MAKELPARAM(0, 1)) << "an accelerator's command";
      out.push_back(s.wParam);
    }
    wintest::Log().clear();
    return out;
  };
  // The second argument is Shift, the third Ctrl.
  wintest::Key('N', false, true);
  wintest::Key('N');  // no Ctrl: nothing
  wintest::Key(VK_F6);
  wintest::Key(VK_F6, true);
  wintest::Key(VK_F1, true);
  // The table's last entry lacks FVIRTKEY and so matches a character, not a key code; Shift with
  // this key produces the '?'.
  wintest::Key(VK_OEM_2, true);  // "?": a character entry
  // Six keys but five commands, as the plain N matches no entry. F6 gives 57680 and Shift+F6
  // 57681, so the modifiers must match exactly.
  EXPECT_EQ(commands(), (std::vector<WPARAM>{57669, 57680, 57681, 57668, 57666}));
  wintest::Key('P', false, true);
  EXPECT_EQ(commands(), (std::vector<WPARAM>{57607}));
  print_enabled = false;
  wintest::Key('P', false, true);
  EXPECT_TRUE(commands().empty()) << "a command grayed in the menu is not sent";
  EXPECT_TRUE(Messages(frame, WM_CHAR).empty());
  // The vector is gone at the end of this statement, so the table has to hold its own copy of the
  // entry.
  HACCEL own = CreateAcceleratorTable(std::vector<ACCEL>{{FVIRTKEY | FALT, 'X', 57665}}.data(), 1);
  // Bit 29 of lParam is the context code, which says that Alt was down. The test presses no Alt
  // key, so the match has to come from this bit.
  MSG m{frame, WM_SYSKEYDOWN, 'X', static_cast<LPARAM>(1u << 29), 0, {}};
  EXPECT_TRUE(TranslateAccelerator(frame, own, &m)) << "Alt+X from the key data";
  EXPECT_EQ(commands(), (std::vector<WPARAM>{57665}));
  DestroyAcceleratorTable(own);
}

}  // namespace
