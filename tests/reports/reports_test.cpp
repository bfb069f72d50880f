// reports' application under the null host on a fresh suite directory with
// a real sample store: the command line as a table (the option found
// anywhere, "/TREND" in front of "D", empty and blank lines, a bad address),
// the device dialog with scripted answers, the start-up on a collection
// (the block's address, name and type, the queue, CTL3D, the shell calls,
// the resources and About box of each mode), the silent end on an unknown
// collection, OLE failing, and the help map.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "include/plenor.h"
#include "include/trawlapi.h"
#include "platform/afx/oleinit.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/atom.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/ctl3d.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/ole.h"
#include "platform/win/startup.h"
#include "reports/mainfrm.h"
#include "reports/reprapp.h"
#include "reports/resource.h"
#include "tests/platform/win/wintest.h"
#include "tests/suite/trawltest.h"

namespace {

using reports::CReprApp;

// Each test gets a fresh suite directory, cleared call logs and at most one application at a time.
// What the tests change outside the fixture (the OLE switch, the queue limit, live collections,
// queued messages) is put back in TearDown, so no test sees what another left.
class ReportsTest : public wintest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(suite_.Make("reports-XXXXXX"));
    vbx::RegisterSpreadModule();
    inst_ = reports::RegisterReportsResources();
    AfxClearHelpCalls();
    AfxClearShellCalls();
    win::ResetCtl3d();
    win::ResetMessageQueueSize();
    trawl::live::Reset();
    // Counted last, after the live side is reset and the resources are registered, so blocks from
    // either are part of the baseline and TearDown compares only what the test itself added.
    blocks_ = win::GlobalBlocks().size();
  }
  // The order matters: the window goes before the application that owns its state, then live
  // collections are dropped and their messages delivered, and only then are the blocks counted.
  // Counting earlier would report blocks that are still in legitimate use.
  void TearDown() override {
    // A test that has already destroyed its frame leaves m_pMainWnd null, so the window is not
    // destroyed twice.
    if (app_) {
      if (CWnd* main = app_->m_pMainWnd) main->DestroyWindow();
      app_.reset();
    }
    // These two undo the settings of the OLE failure test and of the start-up test, which lowers
    // the queue limit to 92.
    win::SetOleInitializeFails(false);
    win::SetMessageQueueLimit(win::kMaxMessageQueueSize);
    trawl::live::Reset();
    win::PumpMessages();
    DrainQuit();
    CWnd::DeleteTempMap();
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
    WindowFixture::TearDown();
  }
  // Replaces the current application, so a pointer from an earlier call dangles once this returns.
  // SetUpNames runs here because the tests call ParseCommandLine or InitInstance directly.
  CReprApp* NewApp(const char* line) {
    app_ = std::make_unique<CReprApp>();
    app_->m_hInstance = inst_;
    // m_lpCmdLine only points at the text, so the fixture keeps its own copy; callers may pass the
    // c_str() of a string that ends before the application does.
    line_ = line;
    app_->m_lpCmdLine = line_.c_str();
    app_->m_nCmdShow = SW_SHOWNORMAL;
    app_->SetUpNames();
    return app_.get();
  }
  // An ASSERT here leaves only this helper, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void AddDevice(const char* addr, const char* name, WORD type) {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    d.addr = trawltest::Addr(addr);
    d.name = name;
    d.read_community = "public";
    d.type = type;
    DWORD key;
    ASSERT_EQ(db.Add(d, &key), PL_OK);
  }
  // A live collection of the simulated switch with one sample.
  DWORD MakeCollection() {
    trawl::Store store;
    // The checks in this helper are EXPECT, as ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(store.Open(trawl::StorePath()), TR_OK);
    trawl::Collection c = trawltest::Coll(
        "127.0.0.11", "Port 1",
        {trawltest::Stat("In Octets", {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, trawl::Syntax::kCounter)});
    // Define fills in c.id, which AddSample and the caller need, so it has to come first.
    EXPECT_EQ(store.Define(&c), TR_OK);
    trawl::Sample s;
    s.time = 1700000000;
    s.uptime = 100;
    // One raw value for the collection's one statistic.
    s.raw = {5};
    EXPECT_EQ(store.AddSample(c.id, &s), TR_OK);
    return c.id;
  }
  // The main frame's end posts WM_QUIT; the next round starts without it.
  void DrainQuit() {
    // Takes out whatever is queued, not just WM_QUIT, so call it only when no pending message
    // matters any more.
    MSG m;
    while (PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE)) {
    }
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : win::TheNullHost().Boxes()) out.push_back(b.text);
    return out;
  }
  // Runs the device dialog's script: `step` sees the dialog when it is up.
  void Script(std::function<void(HWND)> step) {
    // The script serves one dialog and then removes itself, so a later dialog does not run it
    // again. `step` has to end the dialog by sending a button command, or the modal loop would not
    // return to the test.
    win::TheNullHost().SetModalScript([step](HWND d) {
      step(d);
      win::TheNullHost().SetModalScript(nullptr);
    });
  }

  corvan::test::TempSuite suite_;
  HINSTANCE inst_;
  std::unique_ptr<CReprApp> app_;
  std::string line_;
  std::size_t blocks_ = 0;
};

// ---- Command line ---------------------------------------------------------------

TEST_F(ReportsTest, CommandLineFindsEachOptionAnywhereAndTakesItsValueToTheNextBlank) {
  ASSERT_NO_FATAL_FAILURE(AddDevice("127.0.0.11", "sw24-lab", 14));
  // mode is 200 for /TREND, 201 for /NOTREND and 0 when neither is given; id 0 means that no
  // number followed the first "D".
  struct Row {
    const char* line;
    BOOL ok;
    const char* addr;
    const char* name;
    WORD type, mode;
    DWORD id;
  };
  const Row rows[] = {
      {"D7", TRUE, "", "", 0, 0, 7},
      {"-n127.0.0.11 D7", TRUE, "127.0.0.11", "sw24-lab", 0, 0, 7},  // the name from the device database
      {"-n10.0.0.1 -d5 -hmy-dev D12", TRUE, "10.0.0.1", "my-dev", 5, 0, 12},
      {"-n10.0.0.1 -hmy-dev -d5 D12", TRUE, "10.0.0.1", "my-dev", 0, 0, 12},  // "-d" is found in "my-dev" first
      {"-n10.0.0.1 D3", TRUE, "10.0.0.1", "10.0.0.1", 0, 0, 3},  // unknown device: the address text
      {"-nbad D3", TRUE, "", "", 0, 0, 3},                      // a bad address is left empty
      {"-n10.0.0.1 -d14 /TREND D7", TRUE, "10.0.0.1", "10.0.0.1", 14, 200, 0},  // "D" is TREND's last letter
      {"D7 /TREND -n10.0.0.1 -d14", TRUE, "10.0.0.1", "10.0.0.1", 14, 200, 7},
      {"/NOTREND D4", TRUE, "", "", 0, 201, 0},  // NOTREND's D again
      {"D4 /NOTREND", TRUE, "", "", 0, 201, 4},
      {"D4 /trend", TRUE, "", "", 0, 0, 4},  // exact case only
      {"D4 -d5x -hx", TRUE, "", "x", 5, 0, 4},
      {"D4 -dabc", TRUE, "", "", 0, 0, 4},
      {"-n D4", TRUE, "", "", 0, 0, 4},  // an empty value changes nothing
      {"   ", TRUE, "", "", 0, 0, 0},    // blanks only: not empty
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    CReprApp* app = NewApp(r.line);
    EXPECT_EQ(app->ParseCommandLine(), r.ok);
    EXPECT_STREQ(app->m_szAddrText, r.addr);
    EXPECT_STREQ(app->m_szDevName, r.name);
    EXPECT_EQ(app->m_wDevType, r.type);
    EXPECT_EQ(app->m_wMode, r.mode);
    EXPECT_EQ(app->m_dwCollId, r.id);
    // The boxes are not cleared between rows, so one raised by an earlier row would show here too.
    EXPECT_TRUE(win::TheNullHost().Boxes().empty());
  }
  // Where each value was found.
  CReprApp* app = NewApp("-n10.0.0.1 D12");
  ASSERT_TRUE(app->ParseCommandLine());
  EXPECT_EQ(app->m_switches[0].pos, 2);
  EXPECT_EQ(app->m_switches[0].len, 8);
  EXPECT_EQ(app->m_switches[1].pos, -1) << "-d not there";
  EXPECT_EQ(app->m_switches[4].pos, 12);
  EXPECT_EQ(app->m_switches[4].len, 2);

  // Only a line of no characters at all fails; the table's last row shows that blanks alone are
  // parsed.
  NewApp("");
  EXPECT_FALSE(app_->ParseCommandLine());
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Failed to parse CommandLine. Please try again."}));
  EXPECT_EQ(win::TheNullHost().Boxes()[0].caption, "Report");
}

// ---- The device dialog ------------------------------------------------------------

TEST_F(ReportsTest, DeviceDialogListsTheKnownTypesAndGivesAddressAndType) {
  // type and addr are compared only in rows that succeed; after a failure the test looks at the
  // empty address and the message instead.
  struct Row {
    const char* what;
    const char* line;
    int preselected;     // the entry selected when the dialog opens
    int choose;          // -1: leave the selection; -2: add "Hub" and choose it
    const char* typed;   // the address typed, null: leave it
    int button;
    BOOL ok;
    WORD type;
    const char* addr;
  };
  // Every line is /TREND with the address or the type missing, which is what brings up the dialog.
  // Indices follow the list order, so 3 is "Switch", type 14. With nothing selected the type from
  // the command line stays, as 6 does in the second row.
  const Row rows[] = {
      {"type 0 selects nothing", "/TREND -n10.0.0.1 D1", -1, 3, nullptr, IDOK, TRUE, 14, "10.0.0.1"},
      {"type 6 has no text: nothing selected, kept", "/TREND -d6 D1", -1, -1, "10.0.0.2", IDOK, TRUE, 6, "10.0.0.2"},
      {"type 14 is preselected", "/TREND -d14 D1", 3, -1, "10.0.0.3", IDOK, TRUE, 14, "10.0.0.3"},
      {"an entry of no known text gives 19", "/TREND -d14 D1", 3, -2, "10.0.0.4", IDOK, TRUE, 19, "10.0.0.4"},
      {"Cancel", "/TREND -d14 D1", 3, -1, "10.0.0.5", IDCANCEL, FALSE, 14, ""},
      {"an empty address", "/TREND -d14 D1", 3, -1, "", IDOK, FALSE, 14, ""},
      {"a bad address", "/TREND -d14 D1", 3, -1, "10.0.0.300", IDOK, FALSE, 14, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Boxes of earlier rows have to go, because each failing row expects exactly one message in
    // the list.
    win::TheNullHost().Reset();
    CReprApp* app = NewApp(r.line);
    std::vector<std::string> listed;
    // CB_GETCURSEL answers -1 when nothing is selected, so starting at -2 tells that answer apart
    // from a script that did not run.
    int preselected = -2;
    std::string caption;
    // The script reads caption, list and selection before it changes anything, so they are the
    // dialog's opening state. The captured locals outlive it because the dialog runs inside
    // ParseCommandLine below.
    Script([&](HWND d) {
      char text[64];
      GetWindowText(d, text, sizeof text);
      caption = text;
      HWND list = GetDlgItem(d, reports::IDC_DEVTYPE);
      for (LRESULT i = 0; i < SendMessage(list, CB_GETCOUNT, 0, 0); ++i) {
        SendMessage(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        listed.push_back(text);
      }
      preselected = static_cast<int>(SendMessage(list, CB_GETCURSEL, 0, 0));
      if (r.choose == -2) {
        SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Hub"));
        // The four known types have indices 0 to 3, so the entry just appended is at 4.
        SendMessage(list, CB_SETCURSEL, 4, 0);
      } else if (r.choose >= 0) {
        SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(r.choose), 0);
      }
      if (r.typed) SetWindowText(GetDlgItem(d, reports::IDC_NETADDR), r.typed);
      SendMessage(d, WM_COMMAND, static_cast<WPARAM>(r.button), 0);
    });
    EXPECT_EQ(app->ParseCommandLine(), r.ok);
    EXPECT_EQ(caption, "Curvalog");
    EXPECT_EQ(listed, (std::vector<std::string>{"Router", "Ring", "Segment", "Switch"}));
    EXPECT_EQ(preselected, r.preselected);
    if (r.ok) {
      EXPECT_EQ(app->m_wDevType, r.type);
      EXPECT_STREQ(app->m_szAddrText, r.addr);
      EXPECT_TRUE(win::TheNullHost().Boxes().empty());
    } else {
      // Cancel, an empty address and an unreadable one all end alike: no address is kept and the
      // same message is shown once.
      EXPECT_TRUE(bIsAddrEmpty(&app->m_addr));
      EXPECT_EQ(BoxTexts(),
                (std::vector<std::string>{"Application requires NetAddress and Device Type. Please try again."}));
    }
  }
}

TEST_F(ReportsTest, OnlyTrendModeWithoutAddressOrTypeAsksForTheDevice) {
  int shown = 0;
  // Unlike Script, this one stays in place and counts every dialog. It cancels each, so an
  // unexpected dialog fails the count instead of blocking the test.
  win::TheNullHost().SetModalScript([&](HWND d) {
    ++shown;
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  // The first two lines lack a type but are not in trend mode; the third is in trend mode and has
  // both values.
  for (const char* line : {"-n10.0.0.1 D1", "/NOTREND D1", "/TREND -n10.0.0.1 -d7 D1"}) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(NewApp(line)->ParseCommandLine());
  }
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(NewApp("/TREND -n10.0.0.1 D1")->ParseCommandLine());
  EXPECT_EQ(shown, 1);
  // The script refers to the local `shown`, so it must be gone before the test returns.
  win::TheNullHost().SetModalScript(nullptr);
}

// ---- Start-up ---------------------------------------------------------------------------

TEST_F(ReportsTest, StartsOnTheCollectionWithTheBlocksAddressNameAndType) {
  ASSERT_NO_FATAL_FAILURE(AddDevice("127.0.0.11", "sw24-lab", 14));
  const DWORD id = MakeCollection();
  // The queue is asked for in falling steps of 5 until a size is granted: 100 and 95 are over the
  // limit of 92, 90 fits, which gives the three requests checked below.
  win::SetMessageQueueLimit(92);
  // Address, name and type on the line all differ from those of the collection, so the checks show
  // that the data block's values replace them.
  const std::string line = "-n10.9.9.9 -hother -d5 D" + std::to_string(id);
  CReprApp* app = NewApp(line.c_str());
  ASSERT_TRUE(app->InitInstance());
  EXPECT_FALSE(app->InitFailed());
  EXPECT_TRUE(AfxOleInitialized());
  EXPECT_STREQ(app->m_szAddrText, "127.0.0.11") << "the block's address";
  EXPECT_STREQ(app->m_szDevName, "127.0.0.11") << "the name becomes the address text";
  EXPECT_STREQ(app->m_szBlockName, "sw24-lab");
  EXPECT_EQ(app->m_wDevType, 14);
  EXPECT_STREQ(app->m_szDocTitle, "Untitled");
  EXPECT_EQ(win::MessageQueueRequests(), (std::vector<int>{100, 95, 90}));
  EXPECT_EQ(corvan::MsgHookVar() != nullptr, true);
  auto* frame = static_cast<reports::CMainFrame*>(app->m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->m_hData) << "the frame holds the block";
  EXPECT_EQ(frame->m_bLive, 1);
  EXPECT_EQ(std::string(frame->m_strTableCaption), "Statistics - 127.0.0.11 (sw24-lab)");
  EXPECT_TRUE(IsWindowVisible(frame->m_hWnd));
  EXPECT_TRUE(AfxShellCalls().shell_open_enabled);
  EXPECT_EQ(AfxShellCalls().register_calls, 1);
  ASSERT_EQ(AfxShellCalls().drop_targets.size(), 1u);
  EXPECT_EQ(AfxShellCalls().drop_targets[0], frame->m_hWnd);
  ASSERT_FALSE(AfxShellCalls().file_types.empty());
  EXPECT_EQ(AfxShellCalls().file_types[0].type_id, "Report.Document");
  EXPECT_EQ(AfxShellCalls().file_types[0].ext, ".rep");
  EXPECT_TRUE(AfxGetDialogBkBrush()) << "grey dialogs";
  const std::vector<win::Ctl3dCall> ctl3d = {{"Ctl3dRegister", inst_, TRUE}, {"Ctl3dAutoSubclass", inst_, TRUE}};
  EXPECT_EQ(win::Ctl3dLog(), ctl3d);
  for (const char* event : CReprApp::kEventNames) EXPECT_NE(FindAtom(event), 0) << event;
  EXPECT_TRUE(win::TheNullHost().Boxes().empty());

  // The frame has to go before ExitInstance, which closes OLE, clears the parsed values and
  // unregisters CTL3D.
  frame->DestroyWindow();
  EXPECT_FALSE(app->m_pMainWnd);
  app->ExitInstance();
  EXPECT_FALSE(AfxOleInitialized());
  EXPECT_EQ(app->m_dwCollId, 0u);
  EXPECT_STREQ(app->m_szAddrText, "");
  EXPECT_EQ(win::Ctl3dLog().back().call, "Ctl3dUnregister");
}

TEST_F(ReportsTest, ResourcesAndAboutBoxFollowTheMode) {
  const DWORD id = MakeCollection();
  struct Row {
    const char* mode;
    const char* title;
    const char* about_item;
    const char* about_caption;
    std::vector<std::string> about_texts;
    const char* line_item;
  };
  const Row rows[] = {
      {"", "Report", "&About Report...", "About Report", {"Report Application", "Version 1.1"}, "&Line \tAlt+L"},
      {" /NOTREND", "Report", "&About Report...", "About Report", {"Report Application", "Version 1.1"},
       "&Line \tAlt+L"},
      {" /TREND -n10.0.0.1 -d14", "Curvalog", "&About Curvalog...", "About Curvalog",
       {"Curvalog Application", "Version 1.0"}, "&Line \tL"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.title + std::string(r.mode));
    // The id comes first so that its "D" is found before the one in TREND; each mode begins with
    // the blank that ends the id.
    const std::string line = "D" + std::to_string(id) + r.mode;
    CReprApp* app = NewApp(line.c_str());
    ASSERT_TRUE(app->InitInstance());
    HWND frame = app->m_pMainWnd->m_hWnd;
    char text[128];
    GetWindowText(frame, text, sizeof text);
    EXPECT_NE(std::string(text).find(r.title), std::string::npos) << text;
    HMENU menu = GetMenu(frame);
    GetMenuString(menu, ID_APP_ABOUT, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, r.about_item);
    GetMenuString(menu, reports::ID_GRAPH_LINE, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, r.line_item);
    std::string caption;
    std::vector<std::string> texts;
    Script([&](HWND d) {
      GetWindowText(d, text, sizeof text);
      caption = text;
      for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        GetWindowText(c, text, sizeof text);
        // Leaves only the wording of the box: empty texts, those starting with '#' and the OK
        // button are skipped.
        if (text[0] && text[0] != '#' && std::strcmp(text, "OK") != 0) texts.push_back(text);
      }
      SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    SendMessage(frame, WM_COMMAND, ID_APP_ABOUT, 0);
    EXPECT_EQ(caption, r.about_caption);
    EXPECT_EQ(texts, r.about_texts);
    // Each round is closed completely, because the next NewApp destroys this application and its
    // frame must not outlive it.
    app->m_pMainWnd->DestroyWindow();
    app->ExitInstance();
    trawl::live::Reset();
    DrainQuit();
  }
}

// Set 2 has the six Alt keys; set 130 labels its commands with letters that
// no key stands behind; both have the common keys.
TEST_F(ReportsTest, AcceleratorsOfTheTwoSets) {
  HWND w = Make(WS_OVERLAPPED, 0, 0, 100, 100);
  SetFocus(w);
  // Tells whether the accelerator set turns the key into a command. Ctrl is read from the key
  // state, so it is pressed through the input queue, whereas Alt travels in the message itself.
  auto translates = [&](UINT set, UINT vk, bool alt, bool ctrl) {
    HACCEL acc = LoadAccelerators(inst_, MAKEINTRESOURCE(set));
    if (ctrl) win::KeyInput(VK_CONTROL, true);
    win::PumpMessages();  // the key state moves as the key message is taken
    // Alt as the key message carries it (the context bit).
    MSG m{w, static_cast<UINT>(alt ? WM_SYSKEYDOWN : WM_KEYDOWN), vk, alt ? LPARAM{1} << 29 : 0, 0, {}};
    const int t = TranslateAccelerator(w, acc, &m);
    // Ctrl is released and the release pumped, or the next combination would still be tested with
    // Ctrl down.
    if (ctrl) win::KeyInput(VK_CONTROL, false);
    win::PumpMessages();
    return t != 0;
  };
  for (UINT vk : {'L', 'B', 'P', 'D', 'A', 'U'}) {
    SCOPED_TRACE(static_cast<char>(vk));
    EXPECT_TRUE(translates(reports::IDR_REPORT, vk, true, false));
    EXPECT_FALSE(translates(reports::IDR_CURVALOG, vk, true, false));
    EXPECT_FALSE(translates(reports::IDR_CURVALOG, vk, false, false));
  }
  for (UINT set : {reports::IDR_REPORT, reports::IDR_CURVALOG, reports::IDR_INPLACE}) {
    EXPECT_TRUE(translates(set, 'S', false, true)) << set;
    EXPECT_TRUE(translates(set, VK_F6, false, false)) << set;
    EXPECT_TRUE(translates(set, VK_ESCAPE, false, false)) << set;
  }
}

TEST_F(ReportsTest, EndsSilentlyWhenTheCollectionCannotBeFetched) {
  // With one collection in the store, it is the id that cannot be found, not the store. The three
  // lines ask for 999, for 0 as no id is given, and for 0 again because the "D" of /TREND is found
  // first.
  MakeCollection();
  for (const char* line : {"D999", "   ", "-n127.0.0.11 /TREND -d14 D7"}) {
    SCOPED_TRACE(line);
    // Counted anew for each line, before the application exists, so a frame left behind by the
    // failed start shows as a difference.
    const std::size_t windows = win::WindowCount();
    CReprApp* app = NewApp(line);
    EXPECT_FALSE(app->InitInstance());
    EXPECT_TRUE(app->InitFailed());
    EXPECT_FALSE(app->m_pMainWnd);
    EXPECT_TRUE(win::TheNullHost().Boxes().empty()) << "no message";
    EXPECT_EQ(win::WindowCount(), windows) << "the frame is gone";
    app->ExitInstance();
  }
}

TEST_F(ReportsTest, OleFailureShowsString101AndEnds) {
  win::SetOleInitializeFails(true);
  CReprApp* app = NewApp("D1");
  EXPECT_FALSE(app->InitInstance());
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"OLE 2.0 initialization failed.  Make sure that the OLE libraries "
                                                  "are the correct version."}));
  // OLE is started before the message queue is enlarged, so its failure leaves no queue request at
  // all.
  EXPECT_TRUE(win::MessageQueueRequests().empty()) << "nothing after OLE";
}

TEST_F(ReportsTest, HelpMapsCommandsToContextsAndWritesTheDebugLine) {
  CReprApp* app = NewApp("D1");
  const std::pair<UINT, DWORD> rows[] = {
      {reports::ID_GRAPH_LINE, 7},     {reports::ID_GRAPH_BAR, 8},      {reports::ID_GRAPH_PIE, 9},
      {reports::ID_TABLE_DELTA, 10},   {reports::ID_TABLE_ABSOLUTE, 11}, {reports::ID_TABLE_UPDATE, 12},
      {ID_FILE_SAVE, 2},               {ID_FILE_PRINT_SETUP, 5},        {ID_FILE_PRINT, 3},
      {ID_FILE_PRINT_PREVIEW, 4},      {ID_APP_ABOUT, 27},              {reports::ID_GROUP_CREATE, 27},
  };
  for (const auto& [command, context] : rows) {
    SCOPED_TRACE(command);
    AfxClearHelpCalls();
    win::TheNullHost().Reset();
    // The command arrives with HID_BASE_COMMAND added. The help call must carry the mapped context
    // instead, 7 for ID_GRAPH_LINE, while the debug line shows the command with the base taken off
    // again and HELP_CONTEXT as 1.
    app->WinHelp(HID_BASE_COMMAND + command, HELP_CONTEXT);
    ASSERT_EQ(AfxHelpCalls().size(), 1u);
    EXPECT_EQ(AfxHelpCalls()[0].data, context);
    EXPECT_EQ(AfxHelpCalls()[0].cmd, HELP_CONTEXT);
    EXPECT_EQ(win::TheNullHost().DebugText(), "WinHelp dwData " + std::to_string(command) + "l, 1\n");
  }
}

}  // namespace
