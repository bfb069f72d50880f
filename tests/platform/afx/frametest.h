// A small document/view program for the application, frame and view tests
// under the null host: an application, a single-document template on
// resource 2 (menu, accelerators, strings), a frame with a status-bar
// stand-in and an idle-updated child, a view and a document. Every
// handler writes to one log, so a test reads which target took a command.
#pragma once

#include <string>
#include <vector>

#include "platform/afx/afx.h"
#include "platform/afx/app.h"
#include "platform/afx/doc.h"
#include "platform/afx/doctmpl.h"
#include "platform/afx/frame.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/view.h"
#include "platform/win/atom.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/module.h"
#include "tests/platform/win/wintest.h"

namespace frametest {

constexpr UINT kRes = 2;           // menu, accelerators, doc strings
constexpr UINT kNamedRes = 3;      // a template whose document has a name
constexpr UINT kCmdAll = 32791;    // view, document, frame and app all handle it
constexpr UINT kCmdDocFrame = 32792;  // document and frame
constexpr UINT kCmdFrameApp = 32793;  // frame and app
constexpr UINT kCmdApp = 32794;       // app only
constexpr UINT kCmdNone = 32795;      // nobody
constexpr UINT kCmdChecked = 32796;   // an update handler checks it
constexpr UINT kCmdGrayed = 32797;    // an update handler disables it; it has a command handler too
constexpr UINT kCmdIdle = 32798;      // the idle child asks for its state
constexpr UINT kIdleChildId = 0xE810;

inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

inline int& DocsAlive() {
  static int n = 0;
  return n;
}

inline BOOL& IdleEnabled() {
  static BOOL on = TRUE;
  return on;
}

// The status bar stand-in: records its texts and takes 20 pixels at the
// bottom of the frame.
class CStatusRecorder : public CWnd {
 public:
  std::vector<std::string> texts;
  std::string Last() const { return texts.empty() ? std::string("<none>") : texts.back(); }

 protected:
  afx_msg LRESULT OnSetText(WPARAM, LPARAM lParam) {
    texts.emplace_back(reinterpret_cast<const char*>(lParam));
    return Default();
  }
  afx_msg LRESULT OnSizeParent(WPARAM, LPARAM lParam) {
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    if (!(GetStyle() & WS_VISIBLE)) return 0;
    layout->rect.bottom -= 20;
    if (layout->hDWP)
      MoveWindow(layout->rect.left, layout->rect.bottom, layout->rect.right - layout->rect.left, 20);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

// Stands for a control bar: at idle time it asks the frame for the state
// of kCmdIdle, as a tool-bar button would.
class CIdleChild : public CWnd {
 public:
  std::vector<BOOL> states;

 protected:
  afx_msg LRESULT OnIdleUpdate(WPARAM wParam, LPARAM) {
    CTestCmdUI ui;
    ui.m_nID = kCmdIdle;
    ui.DoUpdate(GetParentFrame(), static_cast<BOOL>(wParam));
    states.push_back(ui.m_bEnabled);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

inline const UINT g_wmLive = RegisterWindowMessage("wm_TRAWLData_Live");

class CTestDoc : public CDocument {
  DECLARE_DYNCREATE(CTestDoc)

 public:
  CTestDoc() { ++DocsAlive(); }
  ~CTestDoc() override { --DocsAlive(); }
  int new_count = 0;
  BOOL OnNewDocument() override {
    ++new_count;
    Log().push_back("doc new");
    return CDocument::OnNewDocument();
  }

 protected:
  afx_msg void OnAll() { Log().push_back("doc all"); }
  afx_msg void OnDocFrame() { Log().push_back("doc docframe"); }
  afx_msg void OnUpdateIdle(CCmdUI* ui) { ui->Enable(IdleEnabled()); }
  DECLARE_MESSAGE_MAP()
};

class CTestView : public CView {
  DECLARE_DYNCREATE(CTestView)

 public:
  int initial_updates = 0;
  int draws = 0;
  std::vector<LPARAM> hints;
  void OnInitialUpdate() override {
    ++initial_updates;
    CView::OnInitialUpdate();
  }
  void OnUpdate(CView* sender, LPARAM hint, CObject* obj) override {
    hints.push_back(hint);
    CView::OnUpdate(sender, hint, obj);
  }
  void OnDraw(CDC*) override { ++draws; }

 protected:
  afx_msg void OnAll() { Log().push_back("view all"); }
  afx_msg void OnGrayed() { Log().push_back("view grayed"); }
  afx_msg void OnUpdateChecked(CCmdUI* ui) { ui->SetCheck(1); }
  afx_msg void OnUpdateGrayed(CCmdUI* ui) { ui->Enable(FALSE); }
  DECLARE_MESSAGE_MAP()
};

class CTestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CTestFrame)

 public:
  CStatusRecorder status;
  CIdleChild idle;
  std::vector<WPARAM> live;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!status.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, AFX_IDW_STATUS_BAR)) return -1;
    if (!idle.Create(nullptr, "", WS_CHILD, RECT{0, 0, 0, 0}, this, kIdleChildId)) return -1;
    return 0;
  }
  afx_msg void OnAll() { Log().push_back("frame all"); }
  afx_msg void OnDocFrame() { Log().push_back("frame docframe"); }
  afx_msg void OnFrameApp() { Log().push_back("frame frameapp"); }
  afx_msg LRESULT OnLive(WPARAM w, LPARAM) {
    live.push_back(w);
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

class CTestApp : public CWinApp {
 public:
  CTestApp() : CWinApp("Report") {}
  std::vector<std::pair<DWORD, UINT>> help;

 protected:
  afx_msg void OnAll() { Log().push_back("app all"); }
  afx_msg void OnFrameApp() { Log().push_back("app frameapp"); }
  afx_msg void OnApp() { Log().push_back("app app"); }
  DECLARE_MESSAGE_MAP()
};

// The program's string table (tests that change it put this back).
inline win::StringTable ProgramStrings() {
  return {
      {kRes, "Report\n\nReport\nReport Files (*.rep)\n.rep\nReport.Document\nReport Document"},
      {kNamedRes, "Curvalog\nSample\nCurvalog"},
      {kCmdAll, "Draw a line chart\nLine"},
      {kCmdChecked, "Show the accumulated values\nAbsolute"},
  };
}

inline HINSTANCE Program() {
  static const HINSTANCE inst = [] {
    const HINSTANCE h = win::RegisterProgram("afxframetest", ProgramStrings());
    win::RegisterMenu(h, kRes,
                      {{"&File", {{"&New", ID_FILE_NEW}, win::MenuSeparator(), {"E&xit", ID_APP_EXIT}}},
                       {"&Test",
                        {{"&All", kCmdAll},
                         {"&Checked", kCmdChecked},
                         {"&Grayed", kCmdGrayed},
                         {"&None", kCmdNone},
                         win::MenuSeparator(),
                         {"&App", kCmdApp}}}});
    win::RegisterMenu(h, kNamedRes, {{"&File", {{"E&xit", ID_APP_EXIT}}}});
    for (UINT res : {kRes, kNamedRes})
      win::RegisterAccelerators(h, res, {{FVIRTKEY | FCONTROL, 'L', static_cast<WORD>(kCmdAll)}});
    return h;
  }();
  return inst;
}

// A test with the application object, its template on resource 2 and, once
// NewDocument ran, the main frame, its view and document.
class AppFixture : public wintest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    Log().clear();
    IdleEnabled() = TRUE;
    AfxClearHelpCalls();
    AfxClearShellCalls();
    win::SetStringTable(Program(), ProgramStrings());
    app_ = std::make_unique<CTestApp>();
    app_->m_hInstance = Program();
    app_->m_nCmdShow = SW_SHOWNORMAL;
  }
  void TearDown() override {
    if (CWnd* main = app_ ? app_->m_pMainWnd : nullptr) main->DestroyWindow();
    win::PumpMessages();
    PostQuitMessage(0);  // a quit posted by the main frame's end stays out of the next test
    MSG msg;
    while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
    }
    app_.reset();
    CWnd::DeleteTempMap();
    EXPECT_EQ(DocsAlive(), 0) << "documents left behind";
    afxCurrentAppName = "";
    WindowFixture::TearDown();
  }
  CSingleDocTemplate* AddTemplate(UINT res = kRes) {
    auto* t = new CSingleDocTemplate(res, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestFrame), RUNTIME_CLASS(CTestView));
    app_->AddDocTemplate(t);
    return t;
  }
  // File New through the application's command; the main frame after it.
  CTestFrame* NewDocument() {
    app_->OnFileNew();
    return static_cast<CTestFrame*>(app_->m_pMainWnd);
  }
  // Types the program's accelerator, Ctrl+L (kCmdAll), and runs the loop.
  void TypeCtrlL() {
    win::KeyInput(VK_CONTROL, true);
    win::KeyInput('L', true);
    win::KeyInput('L', false);
    win::KeyInput(VK_CONTROL, false);
    app_->PumpPending();
  }
  CTestView* View(CFrameWnd* f) { return static_cast<CTestView*>(f->GetActiveView()); }
  CTestDoc* Doc(CFrameWnd* f) { return static_cast<CTestDoc*>(f->GetActiveDocument()); }
  std::string Title(CWnd* w) {
    CString t;
    w->GetWindowText(t);
    return static_cast<const char*>(t);
  }

  std::unique_ptr<CTestApp> app_;
};

}  // namespace frametest
