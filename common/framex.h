// CFrameWndEx: the frame base of the programs' main and hidden frames.
//
// A command string holds the status-bar prompt, a newline and the tool-tip
// (toolbarx.h shows the tip). When WM_SETMESSAGESTRING names a string that
// holds a newline, the frame passes only the part before the first newline
// on to the class library's prompt handling; any other request (a text in
// lParam, an unknown id, a string without a newline) goes on unchanged.
// One thread only.
#pragma once

#include "platform/afx/frame.h"

class CFrameWndEx : public CFrameWnd {
  DECLARE_DYNCREATE(CFrameWndEx)

 public:
  CFrameWndEx() = default;
  ~CFrameWndEx() override = default;

 protected:
  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};
