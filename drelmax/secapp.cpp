// CSecureApp: start and end of DRELMAX, its application commands and the
// About box.
#include "drelmax/secapp.h"

#include "drelmax/mainfrm.h"
#include "drelmax/resource.h"
#include "drelmax/seclist.h"
#include "include/corvan.h"
#include "platform/afx/afxres.h"
#include "platform/afx/doctmpl.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/ctl3d.h"

// Runs the program's start and end. InitInstance readies the libraries and controls, adds the
// document template and lets File New build the main window. Whether that worked is kept in
// m_bStartFailed, which ExitInstance turns into the exit status.
IMPLEMENT_DYNAMIC(CSecureApp, CCorvaneApp)

BEGIN_MESSAGE_MAP(CSecureApp, CCorvaneApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

BOOL CSecureApp::InitInstance() {
  Ctl3dRegister(m_hInstance);
  Ctl3dAutoSubclass(m_hInstance);
  vCoreStartup(0);
  LoadStdProfileSettings();
  EnableVBX();
  vbx::RegisterSpreadModule();
  AddDocTemplate(new CSingleDocTemplate(drelmax::IDR_MAINFRAME, RUNTIME_CLASS(CSecureDoc),
                                        RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CSecureView)));
  // Cleared before File New, because a frame may call MarkStartFailed while it is being made;
  // clearing it afterwards would lose that.
  m_bStartFailed = FALSE;
  OnFileNew();
  if (!m_pMainWnd || !::IsWindow(m_pMainWnd->GetSafeHwnd())) m_bStartFailed = TRUE;
  return TRUE;
}

int CSecureApp::ExitInstance() {
  Ctl3dUnregister(m_hInstance);
  const int code = CCorvaneApp::ExitInstance();
  // A failed start overrides the framework's code.
  return m_bStartFailed ? 1 : code;
}

void CSecureApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

CAboutDlg::CAboutDlg() : CDialog(drelmax::IDD_ABOUTBOX) {}

CSecureApp& TheSecureApp() {
  static CSecureApp app;
  return app;
}
