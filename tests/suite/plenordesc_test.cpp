// PLENOR's description window under the null host: one window per address
// with the device's values and never its communities, its keys through
// bPreTranslateDescMsg, OK writing one change (and broadcasting it), an
// over-long name or a bad time-out refused with a message and nothing
// written, Cancel writing nothing.
#include <gtest/gtest.h>

#include "include/plenor.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "tests/common/tempsuite.h"

namespace {

// Drives the description window with control texts and messages, then judges it by what the
// database holds. The fixture stores one device in a fresh suite directory; the tests open its
// window by address, act on it, run the message loop and compare the stored device and the number
// of change records with what was there before. The suite directory has to be made before the
// database is opened, and a window still open at the end is destroyed before the next test.
class DescTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("plenordesc-XXXXXX"));
    win::TheNullHost().Reset();
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    d_.name = "sw24-lab";
    ASSERT_TRUE(bTextToAddr(&d_.addr, "127.0.0.11"));
    d_.read_community = "secret-ro";
    d_.write_community = "secret-rw";
    d_.timeout_ms = 3000;
    d_.type = 7;
    d_.poll_seconds = 30;
    DWORD key = 0;
    ASSERT_EQ(db.Add(d_, &key), PL_OK);
    // Adding the device records a change of its own, so this key is also the number of changes
    // expected after Cancel.
    last_key_ = key;
  }
  void TearDown() override {
    if (HWND w = plenor::DescriptionOf(d_.addr)) DestroyWindow(w);
    EXPECT_EQ(plenor::OpenDescriptions(), 0u);
  }
  std::string Text(HWND dlg, int id) {
    char b[128] = {};
    GetDlgItemText(dlg, id, b, sizeof b);
    return b;
  }
  plenor::Device Stored() {
    plenor::Db db;
    plenor::Device d;
    EXPECT_EQ(db.Open(plenor::DbPath()), PL_OK);
    EXPECT_EQ(db.Get(d_.addr, &d), PL_OK);
    return d;
  }
  // Probes keys 1, 2, 3 and so on until one is not found, so it relies on keys that run without a
  // gap: with records 1 to 3 it returns 3.
  DWORD Changes() {
    plenor::Db db;
    db.Open(plenor::DbPath());
    plenor::Change c;
    DWORD n = 0;
    while (db.GetChange(n + 1, &c) == PL_OK) ++n;
    return n;
  }
  corvan::test::TempSuite suite_;
  plenor::Device d_;
  DWORD last_key_ = 0;
};

TEST_F(DescTest, ShowsTheDeviceOncePerAddressWithoutItsCommunities) {
  ASSERT_EQ(iShowDescribe(HWND{}, "GENERIC_SWITCH_DESC", 2001, &d_.addr, "", 0, 0, 1), 1);
  const HWND dlg = plenor::DescriptionOf(d_.addr);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(Text(dlg, plenor::kDescName), "sw24-lab");
  EXPECT_EQ(Text(dlg, plenor::kDescAddress), corvan::FormatAddrText(d_.addr));
  EXPECT_EQ(Text(dlg, plenor::kDescType), "7");
  EXPECT_EQ(Text(dlg, plenor::kDescTimeout), "3000");
  EXPECT_EQ(Text(dlg, plenor::kDescPoll), "30");
  // Goes through the dialog's child controls instead of the known ids, so a community in some
  // other control is caught too; both stored communities contain "secret".
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char t[128] = {};
    GetWindowText(c, t, sizeof t);
    EXPECT_EQ(std::string(t).find("secret"), std::string::npos) << t;
  }
  EXPECT_EQ(iShowDescribe(HWND{}, "GENERIC_SWITCH_DESC", 2001, &d_.addr, "", 0, 0, 1), 1);
  EXPECT_EQ(plenor::OpenDescriptions(), 1u) << "one per address";
  NETADDR unknown{};
  bTextToAddr(&unknown, "10.9.9.9");
  EXPECT_EQ(iShowDescribe(HWND{}, "GENERIC_SWITCH_DESC", 2001, &unknown, "", 0, 0, 1), 0);

  // Escape reaches the dialog through bPreTranslateDescMsg: Cancel.
  MSG key{GetDlgItem(dlg, plenor::kDescName), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  // The key is addressed to the name field, not to the dialog, so the description has to be found
  // from its child. The pump runs before the windows are counted.
  EXPECT_TRUE(bPreTranslateDescMsg(&key));
  win::PumpMessages();
  EXPECT_EQ(plenor::OpenDescriptions(), 0u);
  EXPECT_EQ(Changes(), last_key_) << "Cancel writes nothing";
  // A message without a window belongs to no description and stays with the caller, hence false.
  MSG other{HWND{}, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_FALSE(bPreTranslateDescMsg(&other));
}

TEST_F(DescTest, OkWritesOneCheckedChange) {
  struct Case {
    const char* what;
    std::string name;
    const char* timeout;
    bool written;
    const char* box;
  } cases[] = {
      {"an over-long name", std::string(41, 'n'), "3000", false, "The name holds at most 40 characters."},
      {"a time-out of 0", "core-sw", "0", false, "The time-out is a number of milliseconds from 1 to 65535."},
      {"a time-out that is no number", "core-sw", "fast", false,
       "The time-out is a number of milliseconds from 1 to 65535."},
      {"good values", "core-sw", "4500", true, ""},
  };
  // The good values have to come last: they rename the device, while the refused cases expect the
  // stored name still to be sw24-lab.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the boxes of the case before; otherwise the second refusal would find two where one is
    // expected.
    win::TheNullHost().Reset();
    const DWORD before = Changes();
    ASSERT_EQ(iShowDescribe(HWND{}, "GENERIC_SWITCH_DESC", 2001, &d_.addr, "", 0, 0, 1), 1);
    const HWND dlg = plenor::DescriptionOf(d_.addr);
    SetDlgItemText(dlg, plenor::kDescName, c.name.c_str());
    SetDlgItemText(dlg, plenor::kDescTimeout, c.timeout);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    win::PumpMessages();
    EXPECT_EQ(Changes(), c.written ? before + 1 : before);
    EXPECT_EQ(plenor::OpenDescriptions(), c.written ? 0u : 1u) << "a refusal keeps the window";
    if (*c.box) {
      ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
      EXPECT_EQ(win::TheNullHost().Boxes()[0].text, c.box);
      EXPECT_EQ(Stored().name, "sw24-lab") << "nothing written";
      // A refusal leaves the window open, and there is one per address, so it is destroyed here to
      // give the next case a new one.
      DestroyWindow(dlg);
    } else {
      EXPECT_TRUE(win::TheNullHost().Boxes().empty());
      const plenor::Device now = Stored();
      EXPECT_EQ(now.name, "core-sw");
      EXPECT_EQ(now.timeout_ms, 4500);
      EXPECT_EQ(now.read_community, "secret-ro") << "communities untouched";
    }
  }
}

}  // namespace
