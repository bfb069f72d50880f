// The message maps and run-time classes of the small test program.
#include "tests/platform/afx/frametest.h"

namespace frametest {

// Ties window messages and command ids to the handlers of the test program's classes. The
// framework searches a class's map first and then its base's. kCmdAll stands in four maps, so the
// order of routing alone decides which handler writes to the log. At idle time CIdleChild asks
// about kCmdIdle, and the document's update handler answers. The document, view and frame need
// IMPLEMENT_DYNCREATE because the document template creates them from their run-time class
// records.
BEGIN_MESSAGE_MAP(CStatusRecorder, CWnd)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CIdleChild, CWnd)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
  ON_COMMAND(kCmdAll, OnAll)
  ON_COMMAND(kCmdDocFrame, OnDocFrame)
  ON_UPDATE_COMMAND_UI(kCmdIdle, OnUpdateIdle)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
  ON_COMMAND(kCmdAll, OnAll)
  ON_COMMAND(kCmdGrayed, OnGrayed)
  ON_UPDATE_COMMAND_UI(kCmdChecked, OnUpdateChecked)
  ON_UPDATE_COMMAND_UI(kCmdGrayed, OnUpdateGrayed)
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(kCmdAll, OnAll)
  ON_COMMAND(kCmdDocFrame, OnDocFrame)
  ON_COMMAND(kCmdFrameApp, OnFrameApp)
  ON_REGISTERED_MESSAGE(g_wmLive, OnLive)
  ON_COMMAND(ID_HELP, CFrameWnd::OnHelp)
  ON_COMMAND(ID_HELP_INDEX, CFrameWnd::OnHelpIndex)
  ON_COMMAND(ID_CONTEXT_HELP, CFrameWnd::OnContextHelp)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
  ON_COMMAND(kCmdAll, OnAll)
  ON_COMMAND(kCmdFrameApp, OnFrameApp)
  ON_COMMAND(kCmdApp, OnApp)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

}  // namespace frametest
