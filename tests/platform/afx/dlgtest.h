// A fixture for the dialog tests under the null host: the window-model
// fixture, dialog templates registered in the resource module, and a dialog
// class whose data exchange a test gives as a function.
#pragma once

#include <functional>
#include <string>

#include "platform/afx/afx.h"
#include "platform/afx/app.h"
#include "platform/afx/dialog.h"
#include "platform/afx/msgbox.h"
#include "platform/win/controls.h"
#include "tests/platform/win/wintest.h"

namespace dlgtest {

constexpr UINT kAgentDlg = 300;
constexpr WORD kRetries = 1001, kName = 1002, kTimeout = 1003, kSecure = 1004, kApply = 1005, kLabel = 1006;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// A small settings dialog: three edits, a check box, Apply, OK and Cancel.
inline win::DialogTemplate AgentTemplate(DWORD extra_style = 0) {
  win::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | extra_style;
  t.x = 10;
  t.y = 10;
  t.cx = 200;
  t.cy = 90;
  t.caption = "Agent Settings";
  t.point_size = 8;
  t.font = "MS Sans Serif";
  t.items = {
      {"STATIC", "&Retries:", kLabel, kChild | SS_LEFT, 5, 7, 40, 8},
      {"EDIT", "", kRetries, kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 50, 5, 60, 12},
      {"EDIT", "", kName, kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 20, 60, 12},
      {"EDIT", "", kTimeout, kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 35, 60, 12},
      {"BUTTON", "&Secure", kSecure, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 50, 50, 60, 10},
      {"BUTTON", "Apply", kApply, kChild | BS_PUSHBUTTON | WS_TABSTOP, 5, 70, 50, 14},
      {"BUTTON", "OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 70, 50, 14},
      {"BUTTON", "Cancel", IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 115, 70, 50, 14},
  };
  return t;
}

// A dialog whose DoDataExchange is the test's function; `init` runs at
// WM_INITDIALOG before the controls are filled (to add list items).
class CExchangeDlg : public CDialog {
 public:
  explicit CExchangeDlg(std::function<void(CDataExchange*)> exchange, UINT template_id = kAgentDlg,
                        std::function<void(HWND)> init = nullptr)
      : CDialog(template_id), exchange_(std::move(exchange)), init_(std::move(init)) {}
  void DoDataExchange(CDataExchange* dx) override {
    if (exchange_) exchange_(dx);
  }
  BOOL OnInitDialog() override {
    if (init_) init_(m_hWnd);
    return CDialog::OnInitDialog();
  }

 private:
  std::function<void(CDataExchange*)> exchange_;
  std::function<void(HWND)> init_;
};

class DialogFixture : public wintest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    win::RegisterDialog(AfxGetResourceHandle(), kAgentDlg, AgentTemplate());
    afxCurrentAppName = "Kestralis";
  }
  void TearDown() override {
    CWnd::DeleteTempMap();
    afxCurrentAppName = "";
    WindowFixture::TearDown();
  }
  // Runs the dialog modally with the script driving it at each idle turn
  // (step counts the turns from 0).
  int RunModal(CDialog& dlg, std::function<void(HWND dialog, int step)> script) {
    int step = 0;
    win::TheNullHost().SetModalScript([&](HWND d) { script(d, step++); });
    wintest::InsideModalLoop() = true;
    const int r = dlg.DoModal();
    wintest::InsideModalLoop() = false;
    win::TheNullHost().SetModalScript(nullptr);
    return r;
  }
  static std::string Text(HWND dialog, int id) { return wintest::TextOf(GetDlgItem(dialog, id)); }
  // The box the null host showed last.
  static const win::ShownBox& LastBox() { return win::TheNullHost().Boxes().back(); }
};

}  // namespace dlgtest
