// The application object under the null host: AfxRun and the message loop
// with its idle passes, the PreTranslateMessage chain, the profile and the
// recent-file list in a real INI file, the dialog colours, help routing,
// File Open, the recorded shell calls and window classes.
#include "platform/win/regdb.h"
#include "platform/afx/app.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/win/profile.h"
#include "platform/win/syscolor.h"
#include "tests/platform/afx/frametest.h"

using namespace frametest;

namespace {

// The directory name joins the process id and the test's name, so tests running at the same time
// in separate processes do not meet in one INI file.
class AppTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("afx_app_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier process with the same id could hold an old report.ini, and
    // the recent-file test needs that file to be absent at its start.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("CORVAN_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    // The base fixture is torn down while the variable and the directory still stand. The files
    // are removed last.
    AppFixture::TearDown();
    ::unsetenv("CORVAN_DIR");
    std::filesystem::remove_all(dir_);
  }
  // A new file in the suite directory has the lower-cased name.
  std::string Read(const char* name) {
    // A file that does not exist gives an empty string, because the failed stream has no
    // characters. A find() in the result then gives npos and the caller's expectation fails.
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

// A program's application: InitInstance as the programs write it, idle
// passes and ExitInstance recorded.
class CRunApp : public CWinApp {
 public:
  std::vector<LONG> idle_counts;
  // The two switches are independent: with FALSE here and make_frame true, the frame is already
  // made and shown when InitInstance reports failure, which leaves AfxRun something to destroy.
  BOOL init_result = TRUE;
  bool make_frame = true;
  int exit_calls = 0;
  BOOL InitInstance() override {
    if (make_frame) {
      // The frame lives on the heap because a frame window deletes itself when its window is
      // destroyed. m_pMainWnd is set only after LoadFrame has succeeded.
      auto* frame = new CTestFrame;
      if (!frame->LoadFrame(kRes)) return FALSE;
      m_pMainWnd = frame;
      frame->ShowWindow(m_nCmdShow);
    }
    return init_result;
  }
  // The program closes itself at its first idle time.
  BOOL OnIdle(LONG count) override {
    idle_counts.push_back(count);
    // The command is posted, not sent, so this idle pass finishes before the loop takes it from
    // the queue. Waiting for count 1 lets passes 0 and 1 both be recorded before the program ends.
    if (count == 1 && m_pMainWnd) m_pMainWnd->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
    return CWinApp::OnIdle(count);
  }
  int ExitInstance() override {
    ++exit_calls;
    // The added 40 shows that AfxRun returns what ExitInstance answers and not the bare quit code:
    // 0 from the base class becomes 40.
    return CWinApp::ExitInstance() + 40;
  }
};

TEST_F(AppTest, AfxRunStartsRunsAndEndsTheProgram) {
  // The fixture's application makes way, so that each CRunApp is the only application object while
  // it runs. A new CTestApp takes the place at the end of the test.
  app_.reset();
  win::SetStringTable(Program(), {{AFX_IDS_APP_TITLE, "Kestralis"}, {kRes, "Kestralis"}});
  {
    // The inner block destroys this application before the cases below construct their own.
    CRunApp app;
    const int code = AfxRun(app, Program(), "-n10.1.1.1", SW_SHOWNORMAL);
    EXPECT_EQ(code, 40) << "WM_QUIT's code through ExitInstance";
    EXPECT_EQ(app.exit_calls, 1);
    EXPECT_STREQ(app.m_pszAppName, "Kestralis") << "from the string AFX_IDS_APP_TITLE";
    EXPECT_STREQ(afxCurrentAppName, "Kestralis");
    EXPECT_STREQ(app.m_lpCmdLine, "-n10.1.1.1");
    EXPECT_EQ(std::string(app.m_pszProfileName), std::string(app.m_pszExeName) + ".INI");
    // The main window was destroyed by the exit command, and the application must not keep a
    // pointer to the deleted frame.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // The loop idled when the queue was empty (the update pass, then the
    // clean-up pass), and again after the exit command.
    ASSERT_GE(app.idle_counts.size(), 2u);
    EXPECT_EQ(app.idle_counts[0], 0);
    EXPECT_EQ(app.idle_counts[1], 1);
  }
  struct Case {
    const char* what;
    BOOL init_result;
    bool make_frame;
    int code;
  };
  // A failed start destroys what was made; a start without a main window
  // ends at once instead of waiting for nothing.
  for (const Case c : {Case{"InitInstance fails", FALSE, true, 40}, Case{"no main window", TRUE, false, 40}}) {
    SCOPED_TRACE(c.what);
    CRunApp app;
    app.init_result = c.init_result;
    app.make_frame = c.make_frame;
    EXPECT_EQ(AfxRun(app, Program(), "", SW_SHOWNORMAL), c.code);
    EXPECT_EQ(app.exit_calls, 1);
    // The count is back at the fixture's before_, so the frame made ahead of the failing
    // InitInstance is gone too.
    EXPECT_EQ(win::WindowCount(), before_);
    MSG msg;
    // Messages left in the queue would reach the next case's loop, and a leftover WM_QUIT would
    // end that loop at once.
    while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
    }
  }
  app_ = std::make_unique<CTestApp>();
}

// A child that keeps one key to itself, as a modeless dialog would.
class CKeyEater : public CWnd {
 public:
  UINT eats = 0;
  // Counts each message offered, not just key presses, so the test can ask for at least one look
  // but not for an exact number.
  int looked = 0;
  BOOL PreTranslateMessage(MSG* msg) override {
    ++looked;
    // TRUE means the message is used up: the parents and the accelerators are not asked after it.
    return msg->message == WM_KEYDOWN && msg->wParam == eats;
  }
};

TEST_F(AppTest, PreTranslateMessageAsksTheWindowAndItsParentsBeforeTheAccelerators) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  CKeyEater child;
  // The child sits in the frame's view, so the chain runs from the child through the view to the
  // frame.
  ASSERT_TRUE(child.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, View(frame), 77));
  // Key messages go to the window with the focus, and the chain starts at the window that a
  // message is for. Without this the child would not be asked first.
  child.SetFocus();
  struct Case {
    UINT eats;
    const char* what;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {'L', "the child takes the key first", {}},
      {0, "then the frame's accelerators", {"view all"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    child.eats = c.eats;
    child.looked = 0;
    // The log may hold entries from opening the document or from the previous case, and the
    // comparison below is with the whole log.
    Log().clear();
    TypeCtrlL();
    EXPECT_EQ(Log(), c.ran);
    EXPECT_GE(child.looked, 1);
  }
  // The CKeyEater is a local object, so its window must be gone before the object leaves scope.
  child.DestroyWindow();
}

TEST_F(AppTest, ProfileCallsReadAndWriteTheProgramsIniFile) {
  app_->m_pszProfileName = "REPORT.INI";  // a bare name: the suite directory
  EXPECT_EQ(app_->GetProfileString("Settings", "Missing", "dflt"), "dflt");
  EXPECT_EQ(app_->GetProfileInt("Settings", "Missing", 7), 7u);
  ASSERT_TRUE(app_->WriteProfileInt("Settings", "PreviewPages", 2));
  ASSERT_TRUE(app_->WriteProfileString("Settings", "Printer", "PDF"));
  EXPECT_EQ(app_->GetProfileInt("Settings", "PreviewPages", 1), 2u);
  // Section and key names are found whatever their case, though they were written as "Settings"
  // and "Printer".
  EXPECT_EQ(app_->GetProfileString("settings", "printer"), "PDF");
  // Looks into the file itself, since the calls above could agree with each other without anything
  // having reached the disk.
  EXPECT_NE(Read("report.ini").find("PreviewPages=2"), std::string::npos);
  // A value longer than the first buffer comes back whole.
  const std::string long_value(1000, 'x');
  ASSERT_TRUE(app_->WriteProfileString("Settings", "Long", long_value.c_str()));
  EXPECT_EQ(std::string(app_->GetProfileString("Settings", "Long")), long_value);
}

TEST_F(AppTest, RecentFileListIsReadAndWrittenBackOnlyWhenChanged) {
  app_->m_pszProfileName = "REPORT.INI";
  // Unchanged: the exit writes nothing, so no file appears.
  app_->LoadStdProfileSettings();
  EXPECT_TRUE(app_->RecentFiles().empty());
  // ExitInstance is the step that writes the list back, so it is called directly here and no
  // message loop is needed.
  app_->ExitInstance();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "report.ini"));

  {
    std::ofstream out(dir_ / "report.ini");
    out << "[Recent File List]\nFile1=/data/a.rep\nFile2=/data/b.rep\n";
  }
  // The list is read again, now from the file and with room for three names. The file holds only
  // two, so the size is 2 and not 3.
  app_->LoadStdProfileSettings(3);
  ASSERT_EQ(app_->RecentFiles().size(), 2u);
  EXPECT_EQ(app_->RecentFiles()[0], "/data/a.rep");
  struct Step {
    const char* add;
    std::vector<const char*> list;
  };
  const Step steps[] = {
      {"/data/c.rep", {"/data/c.rep", "/data/a.rep", "/data/b.rep"}},
      {"/DATA/B.REP", {"/DATA/B.REP", "/data/c.rep", "/data/a.rep"}},  // a name again moves up, whatever its case
      {"/data/d.rep", {"/data/d.rep", "/DATA/B.REP", "/data/c.rep"}},  // at most three
  };
  // The steps build on each other. Starting from a, b: adding c gives c, a, b; adding B.REP
  // removes the old b entry and keeps the new spelling in front; adding d pushes a off the end.
  for (const Step& s : steps) {
    app_->AddToRecentFileList(s.add);
    ASSERT_EQ(app_->RecentFiles().size(), s.list.size());
    for (std::size_t i = 0; i < s.list.size(); ++i) EXPECT_EQ(app_->RecentFiles()[i], s.list[i]) << s.add << " " << i;
  }
  app_->ExitInstance();
  const std::string ini = Read("report.ini");
  // File1 is the newest name. After the last step the list is d, B, c, so File3 must be c.
  EXPECT_NE(ini.find("File1=/data/d.rep"), std::string::npos) << ini;
  EXPECT_NE(ini.find("File3=/data/c.rep"), std::string::npos) << ini;
}

TEST_F(AppTest, DialogColoursAreKeptForTheDialogs) {
  EXPECT_EQ(AfxGetDialogBkBrush(), HBRUSH{}) << "until a program asks, dialogs keep the platform's colours";
  // Without arguments the call sets black text on light grey.
  app_->SetDialogBkColor();
  EXPECT_EQ(AfxGetDialogBkColor(), RGB(192, 192, 192));
  EXPECT_EQ(AfxGetDialogTextColor(), RGB(0, 0, 0));
  const HBRUSH grey = AfxGetDialogBkBrush();
  EXPECT_NE(grey, HBRUSH{});
  // A second call replaces both colours of the first, and the arguments are used in place of the
  // defaults.
  app_->SetDialogBkColor(RGB(0, 0, 128), RGB(255, 255, 255));
  EXPECT_EQ(AfxGetDialogBkColor(), RGB(0, 0, 128));
  EXPECT_EQ(AfxGetDialogTextColor(), RGB(255, 255, 255));
}

// An application that maps command ids to help contexts, as the programs do.
class CHelpApp : public CTestApp {
 public:
  void WinHelp(DWORD data, UINT cmd) override {
    // The framework's help context for a command is its id with a base in the high word. LOWORD
    // takes the base off, so the result can be compared with a plain command id.
    const DWORD context = LOWORD(data) == kCmdAll ? 7 : 27;
    // Calls CWinApp directly with the mapped context, and that is the number the test finds in
    // AfxHelpCalls.
    CWinApp::WinHelp(context, cmd);
  }
};

TEST_F(AppTest, AnOverriddenWinHelpMapsCommandsToContexts) {
  // The new application replaces the fixture's, so its instance handle has to be set again, and
  // the template must be added after the exchange to belong to this object.
  app_ = std::make_unique<CHelpApp>();
  app_->m_hInstance = Program();
  app_->m_pszHelpFilePath = "REPORT.HLP";
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  // This enters help mode and records no call. The next command, kCmdAll, then asks for its help
  // instead of running, which gives context 7. ID_HELP is not kCmdAll and gives 27, so there are
  // two calls for three messages.
  frame->SendMessage(WM_COMMAND, ID_CONTEXT_HELP, 0);
  frame->SendMessage(WM_COMMAND, kCmdAll, 0);
  frame->SendMessage(WM_COMMAND, ID_HELP, 0);
  ASSERT_EQ(AfxHelpCalls().size(), 2u);
  EXPECT_EQ(AfxHelpCalls()[0].data, 7u);
  EXPECT_EQ(AfxHelpCalls()[1].data, 27u);
  EXPECT_EQ(AfxHelpCalls()[1].file, "REPORT.HLP");
}

TEST_F(AppTest, FileOpenAsksForAFileAndOpensItWithTheMatchingTemplate) {
  AddTemplate();
  const std::string path = (dir_ / "week.rep").string();
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // opened as a document.
  std::ofstream(path) << "data";
  app_->LoadStdProfileSettings();
  // The answer must be queued before OnFileOpen, because the null host has no user to pick a file.
  win::TheNullHost().QueueFileAnswer(path);
  app_->OnFileOpen();
  auto* frame = static_cast<CTestFrame*>(app_->m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Doc(frame)->GetPathName(), path.c_str());
  EXPECT_EQ(Title(frame), "Report - week.rep");
  ASSERT_EQ(app_->RecentFiles().size(), 1u);
  EXPECT_EQ(app_->RecentFiles()[0], path.c_str());

  // A file that cannot be read leaves the open document as it was.
  win::TheNullHost().QueueFileAnswer((dir_ / "gone.rep").string());
  app_->OnFileOpen();
  // Asserted and not just expected, since back() on an empty list of boxes would be undefined.
  ASSERT_FALSE(win::TheNullHost().Boxes().empty());
  EXPECT_EQ(win::TheNullHost().Boxes().back().text, "Failed to open document.");
  EXPECT_EQ(Doc(frame)->GetPathName(), path.c_str());
  // Cancelled: nothing happens.
  win::TheNullHost().QueueFileAnswer(std::nullopt);
  app_->OnFileOpen();
  EXPECT_EQ(Doc(frame)->GetPathName(), path.c_str());
}

TEST_F(AppTest, TheDocumentTypeJoinsTheRegistrationTable) {
  // The table outlives a single test, so it is cleared before and after. Other entries could
  // change which key comes first in the enumeration below.
  win::ClearRegistrationTable();
  AddTemplate();
  app_->RegisterShellFileTypes();
  // The two entries form a chain: the extension leads to the type id, and the type id leads to the
  // name shown to people.
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {{".rep", "Report.Document"}, {"Report.Document", "Report Document"}};
  for (const Case& c : cases) {
    char value[81];
    // The size goes in as the buffer's room and comes back as the length of the value, so it is
    // set afresh for each query.
    LONG size = sizeof value;
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, c.key, value, &size), ERROR_SUCCESS) << c.key;
    EXPECT_STREQ(value, c.value);
  }
  char first[81];
  ASSERT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 0, first, sizeof first), ERROR_SUCCESS);
  EXPECT_STREQ(first, ".rep") << "a name starting with \".\" comes first";
  win::ClearRegistrationTable();
}

TEST_F(AppTest, ShellCallsAreRecordedOnly) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  frame->DragAcceptFiles();
  app_->EnableShellOpen();
  app_->RegisterShellFileTypes();
  app_->RegisterShellFileTypes();  // twice: the type is recorded once
  const AfxShellRecord& r = AfxShellCalls();
  EXPECT_TRUE(r.shell_open_enabled);
  // The calls are counted one by one, while the file types are kept without duplicates.
  EXPECT_EQ(r.register_calls, 2);
  ASSERT_EQ(r.file_types.size(), 1u);
  EXPECT_EQ(r.file_types[0].ext, ".rep");
  EXPECT_EQ(r.file_types[0].type_id, "Report.Document");
  EXPECT_EQ(r.file_types[0].type_name, "Report Document");
  EXPECT_EQ(r.file_types[0].filter, "Report Files (*.rep)");
  // The recorded window and the WS_EX_ACCEPTFILES style bit change together, and
  // DragAcceptFiles(FALSE) takes both back.
  EXPECT_EQ(r.drop_targets, (std::vector<HWND>{frame->m_hWnd}));
  EXPECT_NE(frame->GetExStyle() & WS_EX_ACCEPTFILES, 0u);
  frame->DragAcceptFiles(FALSE);
  EXPECT_TRUE(AfxShellCalls().drop_targets.empty());
  EXPECT_EQ(frame->GetExStyle() & WS_EX_ACCEPTFILES, 0u);
}

TEST_F(AppTest, RegisteredWindowClassesAreSharedByTheirAttributes) {
  const char* a = AfxRegisterWndClass(CS_DBLCLKS);
  const char* b = AfxRegisterWndClass(CS_DBLCLKS);
  // A class brush given as a system colour is the colour's number plus one, so that colour 0 is
  // not mistaken for a null brush.
  const char* c = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, HCURSOR{}, HBRUSH{static_cast<WORD>(COLOR_WINDOW + 1)});
  ASSERT_NE(a, nullptr);
  // This compares the pointers, not the texts: equal attributes must give the very same name. The
  // next check compares the texts, because different attributes need different class names.
  EXPECT_EQ(a, b);
  EXPECT_STRNE(a, c);
  WNDCLASS wc;
  ASSERT_TRUE(GetClassInfo(HINSTANCE{}, c, &wc));
  EXPECT_EQ(wc.style, CS_HREDRAW | CS_VREDRAW);
  CWnd w;
  ASSERT_TRUE(w.CreateEx(0, c, "x", WS_OVERLAPPED, 0, 0, 10, 10, HWND{}, HMENU{}));
  w.DestroyWindow();
  EXPECT_EQ(AfxGetApp(), app_.get());
  EXPECT_EQ(AfxGetInstanceHandle(), Program());
  EXPECT_EQ(AfxGetResourceHandle(), Program());
}

}  // namespace
