// CMenu over the platform's menus: building a pop-up, item state, texts of
// any length, sub-menus as temporary objects, loading a registered menu,
// and which CMenu destroys its menu.
#include "platform/afx/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/afx/cstring.h"

// Follows menu handles through CMenu objects, with win::MenuCount taken before and after to show
// that no menu is left over. One pop-up is built, queried and changed, then handed to a menu bar.
// The inner block matters: the bar's destructor must run before the final count is read.
TEST(MenuTest, BuildAndQueryAPopup) {
  const std::size_t menus = win::MenuCount();
  {
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    EXPECT_TRUE(popup.AppendMenu(MF_STRING, 1240, "&Utilization"));
    EXPECT_TRUE(popup.AppendMenu(MF_SEPARATOR));
    EXPECT_TRUE(popup.AppendMenu(MF_STRING | MF_GRAYED, 1241, "&Errors"));
    // Inserting at position 0 moves the others down: 1239, 1240, the separator, 1241. That is why
    // position 2 is the separator below.
    EXPECT_TRUE(popup.InsertMenu(0, MF_BYPOSITION | MF_STRING, 1239, "&Traffic"));
    EXPECT_EQ(popup.GetMenuItemCount(), 4u);
    EXPECT_EQ(popup.GetMenuItemID(0), 1239u);
    EXPECT_EQ(popup.GetMenuItemID(2), 0u) << "a separator";

    // The call returns the state before the change, so the new state has to be read separately.
    // EnableMenuItem works the same way.
    EXPECT_EQ(popup.CheckMenuItem(1240, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(popup.GetMenuState(1240, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(popup.EnableMenuItem(1241, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(popup.GetMenuState(1241, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(popup.GetMenuState(9999, MF_BYCOMMAND), kMenuItemNotFound);

    const std::string long_text(300, 'x');  // longer than the first buffer tried
    EXPECT_TRUE(popup.ModifyMenu(1241, MF_BYCOMMAND | MF_STRING, 1241, long_text.c_str()));
    CString text;
    EXPECT_EQ(popup.GetMenuString(1241, text, MF_BYCOMMAND), 300);
    EXPECT_EQ(std::string(text), long_text);
    // The ampersand counts: "&Traffic" has 8 characters.
    EXPECT_EQ(popup.GetMenuString(0, text, MF_BYPOSITION), 8);
    EXPECT_STREQ(text, "&Traffic");
    EXPECT_TRUE(popup.DeleteMenu(1241, MF_BYCOMMAND));
    EXPECT_EQ(popup.GetMenuItemCount(), 3u);

    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    EXPECT_TRUE(bar.AppendMenu(MF_POPUP, popup.m_hMenu.raw(), "&View"));
    // Without Detach, both the bar and popup would try to destroy the same menu.
    HMENU popup_handle = popup.Detach();  // the bar owns it now
    CMenu* sub = bar.GetSubMenu(0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->m_hMenu, popup_handle);
    EXPECT_EQ(bar.GetSubMenu(0), sub) << "one temporary per menu";
    EXPECT_EQ(bar.GetSubMenu(5), nullptr);
    EXPECT_EQ(CMenu::FromHandle(bar.m_hMenu), &bar);
    // This also ends the object behind sub, so the pointer must not be used afterwards.
    CMenu::DeleteTempMap();
    EXPECT_TRUE(IsMenu(popup_handle)) << "a temporary leaves its menu alone";
  }
  EXPECT_EQ(win::MenuCount(), menus) << "the bar went with its object, and its pop-up with it";
}

TEST(MenuTest, LoadAttachAndDetach) {
  win::RegisterMenu(HINSTANCE{}, 3100, {{"&File", {{"E&xit", 57665}}}, {"&Help", {{"&About", 57664}}}});
  const std::size_t menus = win::MenuCount();
  CMenu loaded;
  ASSERT_TRUE(loaded.LoadMenu(3100, HINSTANCE{}));
  EXPECT_EQ(loaded.GetMenuItemCount(), 2u);
  CMenu* file = loaded.GetSubMenu(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetMenuItemID(0), 57665u);
  EXPECT_FALSE(loaded.LoadMenu(3100, HINSTANCE{})) << "already holds a menu";
  CMenu missing;
  EXPECT_FALSE(missing.LoadMenu(3199, HINSTANCE{}));
  EXPECT_EQ(missing.m_hMenu, HMENU{});

  // After this, loaded holds no menu, so its DestroyMenu has nothing to destroy and returns FALSE.
  HMENU h = loaded.Detach();
  EXPECT_FALSE(loaded.DestroyMenu());
  CMenu other;
  EXPECT_TRUE(other.Attach(h));
  // The handle still belongs to other, so a second CMenu is refused.
  EXPECT_FALSE(CMenu().Attach(h)) << "one owner per menu";
  EXPECT_TRUE(other.DestroyMenu());
  EXPECT_FALSE(IsMenu(h));
  CMenu::DeleteTempMap();
  EXPECT_EQ(win::MenuCount(), menus) << "the loaded bar and its pop-ups are gone";
}
