// CSecureApp: DRELMAX's application object, and its About box.
//
// InitInstance registers with CTL3D (always letting it subclass dialogs),
// starts the core library (vCoreStartup(0)), loads the standard profile
// settings, enables custom controls and makes the single-document template
// on resource 2, then runs File New, which creates the main frame; it
// answers TRUE whatever File New did. The template holds the framework
// base's document, frame and view. A start that made no main window, or
// whose frame gave up on its device (MarkStartFailed), ends the program
// with exit status 1, so that the shell hears of it.
#pragma once

#include "drelmax/corvapp.h"

class CSecureApp : public CCorvaneApp {
  DECLARE_DYNAMIC(CSecureApp)

 public:
  CSecureApp() : CCorvaneApp(nullptr) {}

  BOOL InitInstance() override;
  int ExitInstance() override;

  // The frame could not serve its device (a message said why).
  void MarkStartFailed() { m_bStartFailed = TRUE; }
  BOOL StartFailed() const { return m_bStartFailed; }

 protected:
  afx_msg void OnAppAbout();

  DECLARE_MESSAGE_MAP()

 private:
  BOOL m_bStartFailed = FALSE;
};

// "About Kestralis": the line "Kestralis Version 1.0", the program icon, OK.
class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
};

// The one application object.
CSecureApp& TheSecureApp();
