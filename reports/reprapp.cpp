// CReprApp's start-up, exit, About box and help map. The command line and
// the device dialog are in cmdline.cpp. See reprapp.h.
#include "reports/reprapp.h"

#include <cstdio>
#include <cstring>

#include "platform/afx/dialog.h"
#include "platform/afx/doctmpl.h"
#include "platform/afx/frame.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/oleinit.h"
#include "platform/win/atom.h"
#include "platform/win/ctl3d.h"
#include "platform/win/host.h"
#include "platform/win/module.h"
#include "platform/win/startup.h"
#include "reports/listvw.h"
#include "reports/mainfrm.h"
#include "reports/reprdoc.h"
#include "reports/reprview.h"
#include "reports/resource.h"

namespace reports {

const char* const CReprApp::kEventNames[5] = {"CLICK", "DBLCLICK", "RIGHTCLICK", "CHANGE", "DRAWITEM"};

BEGIN_MESSAGE_MAP(CReprApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
  ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

CReprApp::CReprApp() {
  static const struct {
    const char* text;
    WORD code;
  } rows[kSwitchCount] = {
      {"-n", SW_NETADDR}, {"-d", SW_DEVTYPE}, {"-h", SW_DEVNAME}, {"/", SW_MODE}, {"D", SW_COLLECTION}};
  for (std::size_t i = 0; i < kSwitchCount; ++i) {
    CMDSWITCH& s = m_switches[i];
    std::memset(s.text, 0, sizeof s.text);
    std::strncpy(s.text, rows[i].text, sizeof s.text - 1);
    s.code = rows[i].code;
    s.pos = -1;
    s.len = 0;
  }
  for (const char* name : kEventNames) AddAtom(name);
}

CReprApp::~CReprApp() {
  for (const char* name : kEventNames)
    if (ATOM a = FindAtom(name)) DeleteAtom(a);
}

CReprApp* ReprApp() { return static_cast<CReprApp*>(AfxGetApp()); }

void CReprApp::ClearFields() {
  vClearAddr(&m_addr);
  m_szDevName[0] = m_szAddrText[0] = m_szDocTitle[0] = m_szBlockName[0] = '\0';
  m_wDevType = 0;
  m_wMode = MODE_NONE;
  m_dwCollId = 0;
}

BOOL CReprApp::InitInstance() {
  m_bInitFailed = TRUE;
  // 1. The core library keeps the message-filter hook variable.
  vSetMsgHookVar(&m_hMsgHook);
  // 2. OLE.
  if (!AfxOleInit()) {
    AfxMessageBox(IDS_OLE_FAILED);
    return FALSE;
  }
  // 3. The largest message queue the system grants, from 100 down by 5.
  win::AskForMessageQueue();
  // 4. Clean start-up parameters.
  ClearFields();
  // 5, 6. The 3-D look, the profile, custom controls, CTL3D.
  if (!bSkip3dLook()) SetDialogBkColor();
  LoadStdProfileSettings();
  EnableVBX();
  m_bCtl3d = Ctl3dRegister(m_hInstance);
  if (!bSkip3dLook()) Ctl3dAutoSubclass(m_hInstance);
  // 7.
  if (!ParseCommandLine()) return FALSE;
  // 8. The template of the mode, its document, frame and panes.
  auto* tmpl = new CSingleDocTemplate(m_wMode == MODE_TREND ? IDR_CURVALOG : IDR_REPORT, RUNTIME_CLASS(CReprDoc),
                                      RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CReprView));
  tmpl->SetContainerInfo(IDR_INPLACE);
  AddDocTemplate(tmpl);
  OnFileNew();
  if (!m_pMainWnd) return FALSE;
  // 9. The first data block; a failure ends the program without a word
  // (the frame has destroyed its window).
  auto* frame = static_cast<CMainFrame*>(m_pMainWnd);
  if (frame->FetchData() != kFetchOk) {
    m_pMainWnd = nullptr;
    return FALSE;
  }
  if (frame->m_pTableView) frame->m_pTableView->FillTable(frame->m_hData);
  // 10. Dropped files and the shell's open command (recorded only).
  m_pMainWnd->DragAcceptFiles();
  EnableShellOpen();
  RegisterShellFileTypes();
  // 11.
  CWinApp::OnIdle(0);
  if (::LoadString(m_hInstance, IDS_UNTITLED, m_szDocTitle, static_cast<int>(sizeof m_szDocTitle)) == 0)
    std::strcpy(m_szDocTitle, "Untitled");
  m_pMainWnd->ShowWindow(m_nCmdShow);
  m_pMainWnd->UpdateWindow();
  m_bInitFailed = FALSE;
  return TRUE;
}

int CReprApp::ExitInstance() {
  ClearFields();
  if (m_bCtl3d) Ctl3dUnregister(m_hInstance);
  m_bCtl3d = FALSE;
  AfxOleTerm();
  return CWinApp::ExitInstance();
}

void CReprApp::OnAppAbout() {
  CDialog about(m_wMode == MODE_TREND ? IDD_ABOUTCURVALOG : IDD_ABOUTBOX);
  about.DoModal();
}

DWORD CReprApp::HelpContext(UINT command) {
  switch (command) {
    case ID_GRAPH_LINE: return 7;
    case ID_GRAPH_BAR: return 8;
    case ID_GRAPH_PIE: return 9;
    case ID_TABLE_DELTA: return 10;
    case ID_TABLE_ABSOLUTE: return 11;
    case ID_TABLE_UPDATE: return 12;
    case ID_FILE_SAVE: return 2;
    case ID_FILE_PRINT_SETUP: return 5;
    case ID_FILE_PRINT: return 3;
    case ID_FILE_PRINT_PREVIEW: return 4;
  }
  return 27;
}

void CReprApp::WinHelp(DWORD data, UINT cmd) {
  char line[64];
  std::snprintf(line, sizeof line, "WinHelp dwData %ul, %d\n", static_cast<unsigned>(LOWORD(data)),
                static_cast<int>(HIWORD(data)));
  OutputDebugString(line);
  CWinApp::WinHelp(HelpContext(LOWORD(data)), cmd);
}

}  // namespace reports
