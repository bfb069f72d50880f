// korvel's main frame under the null host on the manual clock, with the
// configuration library's job entries scripted: the poll as a table (done
// or failed at the first poll, a state the library never writes, a job that
// is never done and fails at the 241st poll, 120.5 s, not before), the
// close path waiting while the documents create pop-ups ("Please Wait...",
// a retry each second), the status panes following the current document,
// the title through the idle update, PickDomain and
// dialog 1001, and the frame's rectangle.
#include <gtest/gtest.h>

#include <cstring>

#include "include/kelpie.h"
#include "korvel/frameutil.h"
#include "korvel/lbmdlg.h"
#include "korvel/viewdoc.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/surface.h"
#include "tests/korvel/framejob.h"
#include "tests/korvel/korveltest.h"

namespace {

using korveltest::Result;

class MainFrameTest : public korveltest::FrameJobFixture {};

TEST_F(MainFrameTest, ConfigurationJobPoll) {
  struct Case {
    const char* what;
    std::vector<BYTE> states;
    std::uint64_t advance;  // ms after WM_CREATE
    std::size_t polls;
    bool lv022;
    bool cancelled;
  } cases[] = {
      {"done at the first poll", {1}, 500, 1, false, false},
      {"failed at the first poll", {4}, 500, 1, true, false},
      {"running, then done", {2, 3, 5, 6, 1}, 2500, 5, false, false},
      {"no state written, then done", {0, 1}, 1000, 2, false, false},
      {"never done: not yet at 120 s", {2}, 120000, 240, false, false},
      {"never done: LV-022 at 120.5 s", {2}, 120500, 241, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    win::TheNullHost().Reset();
    started_.clear();
    polls_.clear();
    cancelled_.clear();
    Script(c.states, [] { return Result({{"engineering", 12}}); });
    const std::uint64_t t0 = win::Now();
    CMainFrame* frame = MakeFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].kind, 2);
    EXPECT_EQ(started_[0].phase, 2);
    EXPECT_EQ(started_[0].limit, 240);
    EXPECT_EQ(start_word_, 118);
    EXPECT_EQ(start_community_, "public") << "the device's read community";
    EXPECT_TRUE(bIsBusy());
    win::AdvanceClock(c.advance);
    EXPECT_EQ(polls_.size(), c.polls);
    if (!polls_.empty()) {
      EXPECT_EQ(polls_[0], t0 + 500);
    }
    const auto boxes = BoxTexts();
    const bool shown = !boxes.empty() && boxes[0].rfind("LV-022: Cannot get switch information.", 0) == 0;
    EXPECT_EQ(shown, c.lv022);
    EXPECT_EQ(!cancelled_.empty(), c.cancelled);
    if (c.lv022) {
      win::PumpMessages();
      EXPECT_EQ(app_->m_pMainWnd ? app_->m_pMainWnd->GetSafeHwnd() : HWND{}, HWND{})
          << "wm_Terminate closed the frame";
      EXPECT_FALSE(bIsBusy());
      app_->m_pMainWnd = nullptr;
      continue;
    }
    if (c.states.back() == CJ_STATE_DONE && polls_.size() == c.polls && c.advance < 120000) {
      EXPECT_TRUE(app_->m_hConfigResult);
      EXPECT_EQ(corvan::AddrText(app_->m_switchAgent), "127.0.0.11") << "the first agent of kind 2";
      EXPECT_FALSE(bIsBusy());
      win::AdvanceClock(5000);
      EXPECT_EQ(polls_.size(), c.polls) << "no poll after the result";
    }
    frame->DestroyWindow();
    win::PumpMessages();
    setkav::FreeResult(app_->m_hConfigResult);
    app_->m_hConfigResult = HGLOBAL{};
    app_->m_pMainWnd = nullptr;
    vEndBusy();
  }
}

// A close request while the documents create pop-ups waits: "Please Wait..."
// in the status pane and another try each second, until the count drops.
TEST_F(MainFrameTest, CloseWaitsForPopupCreation) {
  Script({2});
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  NoAgent();
  frame->StartFrame();
  win::SetModuleMissing(kKelpieModule, false);
  const HWND hwnd = frame->GetSafeHwnd();
  frame->m_wPopupCreating = 1;
  frame->PostMessage(WM_CLOSE);
  win::PumpMessages();
  ASSERT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(frame->m_wClosing, 1);
  for (int second = 1; second <= 3; ++second) {
    win::AdvanceClock(1000);
    ASSERT_TRUE(::IsWindow(hwnd)) << second;
    CString pane;
    frame->m_wndStatusBar.GetPaneText(2, pane);
    EXPECT_STREQ(pane, "Please Wait...");
  }
  frame->m_wPopupCreating = 0;
  win::AdvanceClock(999);
  EXPECT_TRUE(::IsWindow(hwnd)) << "the next try comes with the tick";
  win::AdvanceClock(1);
  EXPECT_FALSE(::IsWindow(hwnd));
  app_->m_pMainWnd = nullptr;
  ASSERT_EQ(BoxTexts().size(), 1u) << "only the switch document's identification";
  EXPECT_NE(BoxTexts()[0].find("LV-004"), std::string::npos);
}

// The tick shows in pane 2 the status text of the current document: the
// configuration job's while it runs, then whatever the document sets; the
// busy indicator (14 by 14 pixels drawn into pane 1) runs while the current
// document is busy, and not for the program-wide busy cursor alone.
TEST_F(MainFrameTest, StatusPanesFollowTheCurrentDocument) {
  Script({2});  // the job runs on, with its busy cursor
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  NoAgent();
  frame->StartFrame();
  win::SetModuleMissing(kKelpieModule, false);
  const HWND bar = frame->m_wndStatusBar.GetSafeHwnd();
  RECT busyPane{};
  frame->m_wndStatusBar.GetItemRect(1, &busyPane);
  auto pane2 = [&] { return std::string(static_cast<const char*>(frame->m_wndStatusBar.GetPaneText(2))); };
  auto indicatorDraws = [&] {
    int n = 0;
    for (const win::Call* c : win::WindowRecording(bar).OfKind(win::CallKind::kBlit))
      if (c->rect.left == busyPane.left + 4 && c->rect.right - c->rect.left == 14) ++n;
    return n;
  };
  win::AdvanceClock(1000);
  EXPECT_EQ(pane2(), "Getting Configuration...") << "the job's, on the switch document";
  ASSERT_TRUE(bIsBusy());
  EXPECT_EQ(indicatorDraws(), 0) << "the busy cursor alone";

  struct Case {
    const char* what;
    UINT command;  // 0: the view shown
    const char* text;
  } cases[] = {
      {"switch document", 0, "Analyzing - Traffic Matrix Available"},
      {"community document", ID_VIEW_COMMUNITY, "Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.command) frame->SendMessage(WM_COMMAND, c.command);
    CViewDoc* doc = frame->CurrentDoc();
    ASSERT_NE(doc, nullptr);
    doc->m_strStatus = c.text;
    doc->m_wBusy = 1;
    const int before = indicatorDraws();
    win::AdvanceClock(2000);
    EXPECT_EQ(pane2(), c.text);
    EXPECT_EQ(indicatorDraws(), before + 2) << "one frame a second";
    doc->m_wBusy = 0;
    win::AdvanceClock(2000);
    EXPECT_EQ(indicatorDraws(), before + 2) << "at rest";
  }
  frame->DestroyWindow();
  app_->m_pMainWnd = nullptr;
}

TEST_F(MainFrameTest, TitleSurvivesTheIdleUpdate) {
  Script({2});
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  NoAgent();
  frame->StartFrame();
  win::SetModuleMissing(kKelpieModule, false);
  CString title;
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Lanvigil (Switch View) - sw24-lab");
  app_->OnIdle(0);
  app_->PumpPending();
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Lanvigil (Switch View) - sw24-lab");
  frame->m_wCurrentView = 2;
  frame->RebuildTitle();
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Lanvigil (Community View) - sw24-lab");
}

TEST_F(MainFrameTest, PickDomain) {
  Script({1}, [] { return Result({{"engineering", 12}, {"", 0}, {"spare", 0}}); });
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  char name[32] = "engineering";
  int dialogs = 0;
  win::TheNullHost().SetModalScript([&](HWND) { ++dialogs; });
  EXPECT_EQ(frame->PickDomain(name), 0) << "no configuration result yet: nothing asked";
  EXPECT_EQ(dialogs, 0);
  win::AdvanceClock(500);
  ASSERT_TRUE(app_->m_hConfigResult);

  EXPECT_EQ(frame->PickDomain(name), 1);
  EXPECT_STREQ(name, "engineering");
  EXPECT_EQ(dialogs, 0) << "a known name asks nothing";
  WORD ports = 99;
  EXPECT_EQ(frame->DomainPortCount("spare", &ports), 1);
  EXPECT_EQ(ports, 0);
  EXPECT_EQ(frame->DomainPortCount("<No Name>", &ports), 1) << "the unnamed domain";

  // Dialog 1001: OK without a choice says LV-014 and stays; the unnamed
  // domain is chosen as "<No Name>".
  std::vector<std::string> listed;
  std::snprintf(name, sizeof name, "nowhere");
  win::TheNullHost().SetModalScript([&](HWND dlg) {
    ++dialogs;
    if (dialogs == 1) {
      const int n = static_cast<int>(SendDlgItemMessage(dlg, IDC_DOMAIN_LIST, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        char t[64] = {};
        SendDlgItemMessage(dlg, IDC_DOMAIN_LIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
        listed.push_back(t);
      }
      SendMessage(dlg, WM_COMMAND, IDOK, 0);
      PostMessage(dlg, WM_NULL, 0, 0);  // the dialog stays: one more turn of its loop
    } else if (dialogs == 2) {
      SendDlgItemMessage(dlg, IDC_DOMAIN_LIST, LB_SETCURSEL, 1, 0);
      SendMessage(dlg, WM_COMMAND, IDOK, 0);
    }
  });
  EXPECT_EQ(frame->PickDomain(name), 1) << "script calls " << dialogs;
  win::TheNullHost().SetModalScript(nullptr);
  EXPECT_EQ(listed, (std::vector<std::string>{"engineering", "<No Name>", "spare"}));
  EXPECT_STREQ(name, "<No Name>");
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "LV-014: Please select a switch domain.");

  // Cancel: no name.
  std::snprintf(name, sizeof name, "nowhere");
  win::TheNullHost().SetModalScript([&](HWND dlg) { SendMessage(dlg, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(frame->PickDomain(name), 0);
  EXPECT_STREQ(name, "");
  win::TheNullHost().SetModalScript(nullptr);
}

// Trunk replies: one of a request sent before is freed and ignored; no
// answer or noSuchName to the current one end the program with LV-022.
TEST_F(MainFrameTest, TrunkRepliesThatCannotBeUsed) {
  struct Case {
    const char* what;
    WORD id;     // the current request is 77
    WORD code;   // reply code
    bool lv022;
  } cases[] = {
      {"a foreign request id", 78, 0, false},
      {"no answer", 77, 106, true},
      {"noSuchName", 77, 107, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    win::TheNullHost().Reset();
    Script({2});
    CMainFrame* frame = MakeFrame();
    ASSERT_NE(frame, nullptr);
    const HWND hwnd = frame->GetSafeHwnd();
    le::put(frame->m_pTrunk, trunkrec::wRequestId, 77);
    EXPECT_EQ(frame->SendMessage(CMainFrame::s_wmTrunkList, c.code, MAKELPARAM(c.id, 0)), 1);
    win::PumpMessages();
    EXPECT_EQ(!BoxTexts().empty(), c.lv022);
    EXPECT_EQ(::IsWindow(hwnd), c.lv022 ? FALSE : TRUE) << "wm_Terminate closes the program";
    if (::IsWindow(hwnd)) frame->DestroyWindow();
    win::PumpMessages();
    app_->m_pMainWnd = nullptr;
    vEndBusy();
  }
}

TEST(KorvelFrameRect, FiveEighthsOfTheScreenAtLeast550By430) {
  struct Case {
    int cx, cy;
    RECT want;
  } cases[] = {
      {1600, 1200, {30, 30, 1030, 780}},
      {640, 480, {30, 30, 580, 460}},
      {1024, 600, {30, 30, 670, 460}},
  };
  for (const Case& c : cases) {
    const RECT r = korvel::FrameRect(c.cx, c.cy);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right) << c.cx;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.cy;
  }
}

}  // namespace
