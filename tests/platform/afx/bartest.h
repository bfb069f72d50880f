// The frame the control-bar and splitter tests put their bars and panes
// on: a shown frame window whose message map records the commands of a
// small id range and holds update handlers that disable, check, set the
// state to indeterminate or set a pane's text; plus mouse helpers that go
// through the platform's input routing (capture included).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx/afx.h"
#include "platform/afx/frame.h"
#include "platform/afx/geom.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/wndpos.h"

namespace bartest {

constexpr UINT kCmdOpen = 200;      // handled, no update handler
constexpr UINT kCmdSave = 201;      // handled, no update handler
constexpr UINT kCmdDisabled = 202;  // handled, update handler disables it
constexpr UINT kCmdChecked = 203;   // handled, update handler checks it
constexpr UINT kCmdMixed = 204;     // handled, update handler sets indeterminate
constexpr UINT kCmdOrphan = 205;    // no handler at all
constexpr UINT kIndicatorOff = 210;  // status pane: update handler disables it
constexpr UINT kIndicatorText = 211; // status pane: update handler sets "busy"
constexpr UINT kEditOnBar = 220;    // a child control on the tool bar

class BarFrame : public CFrameWnd {
 public:
  std::vector<UINT> commands;
  int edit_changes = 0;

 protected:
  afx_msg void OnCmd(UINT nID) { commands.push_back(nID); }
  afx_msg void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
  afx_msg void OnUpdateChecked(CCmdUI* ui) { ui->SetCheck(1); }
  afx_msg void OnUpdateMixed(CCmdUI* ui) { ui->SetCheck(2); }
  afx_msg void OnUpdateOff(CCmdUI* ui) { ui->Enable(FALSE); }
  afx_msg void OnUpdateText(CCmdUI* ui) { ui->SetText("busy"); }
  afx_msg void OnEditChange() { ++edit_changes; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
  ON_COMMAND_RANGE(kCmdOpen, kCmdMixed, OnCmd)
  ON_UPDATE_COMMAND_UI(kCmdDisabled, OnUpdateDisabled)
  ON_UPDATE_COMMAND_UI(kCmdChecked, OnUpdateChecked)
  ON_UPDATE_COMMAND_UI(kCmdMixed, OnUpdateMixed)
  ON_UPDATE_COMMAND_UI(kIndicatorOff, OnUpdateOff)
  ON_UPDATE_COMMAND_UI(kIndicatorText, OnUpdateText)
  ON_EN_CHANGE(kEditOnBar, OnEditChange)
END_MESSAGE_MAP()

// A shown frame of client size 400 x 300 at the top left of the screen,
// destroyed (it deletes itself) at the end of the test.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetInput();
    frame = new BarFrame;
    CRect outer(0, 0, 400, 300);
    ::AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    outer.OffsetRect(-outer.left, -outer.top);
    ASSERT_TRUE(frame->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW, outer));
    frame->ShowWindow(SW_SHOW);
    win::PumpMessages();
  }
  void TearDown() override {
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    win::PumpMessages();
    win::ResetInput();
  }

  // Mouse input at a client point of a window, routed as a real event.
  static void Mouse(CWnd* wnd, UINT message, POINT client) {
    wnd->ClientToScreen(&client);
    win::MouseInput(message, client);
    win::PumpMessages();
  }
  static void Click(CWnd* wnd, POINT client) {
    Mouse(wnd, WM_LBUTTONDOWN, client);
    Mouse(wnd, WM_LBUTTONUP, client);
  }
  static CRect WindowRectIn(CWnd* parent, CWnd* child) {
    CRect r;
    child->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
  }

  BarFrame* frame = nullptr;
};

}  // namespace bartest
