// reports' main frame under the null host on a real sample store: the
// first live block and the rows after it, the stop through BTRAWLDATARESP,
// Update, the collector with the service and the frame in one process on
// the manual clock against a scripted agent, the shutdown message from a
// child process, the bars and the caption, and export files with scripted
// dialog answers read back.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "include/snmpcli.h"
#include "include/trawlcoll.h"
#include "platform/afx/cmdui.h"
#include "platform/charts/chartdata.h"
#include "platform/win/controls.h"
#include "platform/win/ctl3d.h"
#include "reports/reprview.h"
#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "tests/common/savetraps.h"
#include "tests/reports/table_fixture.h"
#include "tests/suite/trawlagent.h"

namespace {

using namespace tabletest;
using namespace reports;

const std::vector<std::uint32_t> kInOid{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1};
const std::vector<std::uint32_t> kSpeedOid{1, 3, 6, 1, 2, 1, 2, 2, 1, 5, 1};

class FrameTest : public TableFixture {
 protected:
  // In Octets (a counter, group 1) and Speed (a gauge, group 2), with
  // `samples` samples: In grows by 10 a sample, Speed is 100.
  DWORD Collection(int samples, const char* in_name = "In Octets") {
    const DWORD id = Define({trawltest::Stat(in_name, kInOid, trawl::Syntax::kCounter, 1),
                             trawltest::Stat("Speed", kSpeedOid, trawl::Syntax::kGauge, 2)});
    for (int i = 0; i < samples; ++i) AddSample(id, kT2024 + 60 * i, {static_cast<DWORD>(10 * i), 100});
    next_ = samples;
    return id;
  }
  // One more sample and its notice.
  void Sample(DWORD id) {
    AddSample(id, kT2024 + 60 * next_, {static_cast<DWORD>(10 * next_), 100});
    ++next_;
    Notify(id);
  }
  int next_ = 0;
};

TEST_F(FrameTest, TheFirstLiveBlockReplacesTheShownOneAndLaterOnesAppendRows) {
  const DWORD id = Collection(3);
  CMainFrame* frame = Start(id);
  ASSERT_NE(frame, nullptr);
  CListView* t = Table();
  EXPECT_EQ(t->m_nRows, 3);
  EXPECT_EQ(t->m_hData, frame->m_hData);
  // A selection to be reset, and Delta shown.
  t->Click(2, 0, true);
  t->Click(3, 2, false);
  SendMessage(frame->m_hWnd, WM_COMMAND, ID_TABLE_DELTA, 0);
  ASSERT_EQ(t->m_lSelRow, 2);
  const HGLOBAL old = frame->m_hData;

  Sample(id);  // the first live block: the whole collection
  EXPECT_NE(frame->m_hData, old);
  EXPECT_EQ(GlobalFlags(old), GMEM_INVALID_HANDLE) << "the old block was freed";
  EXPECT_EQ(t->m_hData, frame->m_hData);
  EXPECT_EQ(t->m_nRows, 4);
  EXPECT_EQ(t->m_lSelRow, 0);
  EXPECT_EQ(t->m_nChartCols, 1) << "the default line-chart column only";
  EXPECT_EQ(t->m_bAbsolute, 1);
  EXPECT_EQ(frame->m_bAbsolute, 1);
  EXPECT_EQ(frame->m_bDelta, 0);
  EXPECT_EQ(frame->m_bFirstLive, 1);

  Sample(id);  // a later block: one row from its sample 1
  Sample(id);
  EXPECT_EQ(t->m_nRows, 6);
  EXPECT_EQ(Row(5), (std::vector<std::string>{"06/05/24 12:04:00", "40", "10", "100"}));
  EXPECT_EQ(Row(6), (std::vector<std::string>{"06/05/24 12:05:00", "50", "10", "100"}));
  EXPECT_EQ(Sheet().StyleAt(2, 6).backColor, kSelectedBack) << "the line-chart column's look";
  EXPECT_FLOAT_EQ(Sheet().RowHeight(6), 11.2f);

  // The line chart's points: built rows take their sample's time, live rows
  // the time read back from their time stamps.
  BYTE chart[chartdata::kSize] = {};
  ASSERT_EQ(t->GetLineChartData(chart), CD_OK);
  ASSERT_EQ(le::get(chart, chartdata::kPointCount), 5u);
  {
    const HGLOBAL points{static_cast<WORD>(le::get(chart, chartdata::ItemField(0, chartdata::kItemPoints)))};
    win::GlobalLockGuard g(points);
    std::vector<DWORD> times;
    for (std::size_t k = 0; k < 5; ++k) times.push_back(le::get(g.data(), chartdata::PointField(k, chartdata::kPointTime)));
    EXPECT_EQ(times, (std::vector<DWORD>{kT2024 + 60, kT2024 + 120, kT2024 + 180, kT2024 + 240, kT2024 + 300}));
    EXPECT_EQ(chartdata::GetFloat(g.data(), chartdata::PointField(4, chartdata::kPointValue)), 50.0f);
  }
  vFreeMem(HGLOBAL{static_cast<WORD>(le::get(chart, chartdata::ItemField(0, chartdata::kItemPoints)))}, __FILE__,
           __LINE__);

  // A live block of one sample appends nothing.
  const HGLOBAL single = MakeBlock({{"Up Time", 8}, {"In Octets", 0, 1, true}, {"Speed", 4, 2}}, {kT2024 + 999},
                                   {{1, 1, 1}});
  EXPECT_EQ(SendMessage(frame->m_hWnd, RegisterWindowMessage(kTrawlLiveMessage), single.raw(), 0), 1);
  EXPECT_EQ(t->m_nRows, 6);
  vFreeMem(single, __FILE__, __LINE__);

  // Status 2 through the program's export 1 stops the rows.
  auto* resp = win::GetProcOrdinal<int(WORD, WORD, WORD, WORD)>(inst_, 1);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp(0, 0, 0, 1), 1);
  EXPECT_EQ(frame->m_bStop, 0);
  EXPECT_EQ(resp(9, 9, 9, 2), 0);
  EXPECT_EQ(frame->m_bStop, 1);
  const HGLOBAL shown = frame->m_hData;
  Sample(id);
  EXPECT_EQ(t->m_nRows, 6);
  EXPECT_EQ(frame->m_hData, shown);
  // The destroy at the end frees the first live block, never a later one:
  // the fixture's leak check and AddressSanitizer see to both.
}

TEST_F(FrameTest, LiveRowsStopAtSixty) {
  const DWORD id = Collection(58);
  ASSERT_NE(Start(id), nullptr);
  Sample(id);
  EXPECT_EQ(Table()->m_nRows, 59);
  Sample(id);
  EXPECT_EQ(Table()->m_nRows, 60) << "59 rows take one";
  Sample(id);
  EXPECT_EQ(Table()->m_nRows, 60) << "60 take none";
}

TEST_F(FrameTest, UpdateReplacesTheBlockOrChangesNothing) {
  const DWORD id = Collection(2);
  CMainFrame* frame = Start(id);
  ASSERT_NE(frame, nullptr);
  CTestCmdUI update;
  update.m_nID = ID_TABLE_UPDATE;
  update.DoUpdate(frame, FALSE);
  EXPECT_TRUE(update.m_bEnabled) << "live";
  Sample(id);
  Sample(id);
  Sample(id);
  EXPECT_EQ(Table()->m_nRows, 5);
  SendMessage(frame->m_hWnd, WM_COMMAND, ID_TABLE_DELTA, 0);
  SendMessage(frame->m_hWnd, WM_COMMAND, ID_TABLE_UPDATE, 0);
  EXPECT_EQ(Table()->m_nRows, 5);
  EXPECT_EQ(Table()->m_bAbsolute, 1) << "back to Acc columns";
  EXPECT_EQ(frame->m_bAbsolute, 1);
  EXPECT_EQ(frame->m_bDelta, 0);
  EXPECT_EQ(Table()->m_hData, frame->m_hData);

  // Stopped: Update reads the live flag again.
  trawl::Store store;
  ASSERT_EQ(store.Open(trawl::StorePath()), TR_OK);
  ASSERT_EQ(store.Stop(id), TR_OK);
  SendMessage(frame->m_hWnd, WM_COMMAND, ID_TABLE_UPDATE, 0);
  EXPECT_EQ(frame->m_bLive, 0);
  update.DoUpdate(frame, FALSE);
  EXPECT_FALSE(update.m_bEnabled);

  // A collection the service no longer has: nothing changes.
  const HGLOBAL shown = frame->m_hData;
  ASSERT_EQ(store.Remove(id), TR_OK);
  SendMessage(frame->m_hWnd, WM_COMMAND, ID_TABLE_DELTA, 0);
  SendMessage(frame->m_hWnd, WM_COMMAND, ID_TABLE_UPDATE, 0);
  EXPECT_EQ(frame->m_hData, shown);
  EXPECT_EQ(Table()->m_nRows, 5);
  EXPECT_EQ(Cell(2, 5), "40");
  EXPECT_EQ(Table()->m_bAbsolute, 0) << "the table stays as it was";
}

// The collector, the service and the frame in one process: the collector
// polls the scripted agent each second of the manual clock and its notice
// reaches the frame as live blocks.
TEST_F(FrameTest, TheCollectorsSamplesReachTheTable) {
  trawltest::Agent agent;
  suite_.WriteCorvanIni("[Velquist]\nAgentPort=" + std::to_string(agent.port()) + "\n");
  {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    d.addr = trawltest::Addr("127.0.0.1");
    d.name = "lab-agent";
    d.read_community = "public";
    d.timeout_ms = 2000;
    d.type = 14;
    DWORD key;
    ASSERT_EQ(db.Add(d, &key), PL_OK);
  }
  trawl::Store store;
  ASSERT_EQ(store.Open(trawl::StorePath()), TR_OK);
  trawl::Collection c = trawltest::Coll("127.0.0.1", "Agent", {trawltest::Stat("In Octets", kInOid,
                                                                               trawl::Syntax::kCounter, 1)});
  ASSERT_EQ(store.Define(&c), TR_OK);
  win::UseManualClock(0);
  trawl::Collector collector;
  std::ostringstream errors;
  ASSERT_EQ(collector.Start(kT2024, &errors), TR_OK);
  std::uint32_t octets = 1000;
  auto second = [&] {
    agent.Set(trawltest::kUpTimeOid, snmp::tag::kTimeTicks, 100 * (octets - 999));
    agent.Set(kInOid, snmp::tag::kCounter, octets);
    octets += 25;
    const int stored = collector.Stored();
    win::AdvanceClock(1000);
    if (agent.Take()) {
      agent.Answer(trawltest::Agent::Mode::kAnswer);
      win::PumpUntil([&] { return collector.Stored() > stored; }, 3000);
    }
  };
  second();
  second();
  CMainFrame* frame = Start(c.id);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Table()->m_nRows, 2);
  EXPECT_EQ(std::string(frame->m_strTableCaption), "Statistics - 127.0.0.1 (lab-agent)");
  second();  // the first live block
  EXPECT_EQ(Table()->m_nRows, 3);
  EXPECT_EQ(frame->m_bFirstLive, 1);
  second();  // a row appended
  EXPECT_EQ(Table()->m_nRows, 4);
  EXPECT_EQ(Row(4), (std::vector<std::string>{"06/05/24 12:00:04", "75", "25"}));
  collector.Stop();
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(snmpcli::OpenRequests(), 0u);
  frame->DestroyWindow();
  win::PumpMessages();
  win::UseRealClock();
}

// "WM_QMTX_SYSTEM_SHUTDOWN" broadcast by another process of the user
// closes the frame.
TEST_F(FrameTest, TheShutdownMessageFromAChildProcessClosesTheFrame) {
  ASSERT_TRUE(win::ipc::Start());
  CMainFrame* frame = Start(Collection(1));
  ASSERT_NE(frame, nullptr);
  const HWND hwnd = frame->m_hWnd;
  const std::string sock = win::ipc::SocketDir() + std::to_string(getpid()) + ".sock";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, sock.c_str(), sizeof a.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(6);
    const char packet[] = "B\n0\n0\nWM_QMTX_SYSTEM_SHUTDOWN";
    send(fd, packet, sizeof packet - 1, MSG_NOSIGNAL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  win::PumpUntil([&] { return !IsWindow(hwnd); }, 5000);
  EXPECT_FALSE(IsWindow(hwnd));
  app_->m_pMainWnd = nullptr;
  win::ipc::Stop();
}

TEST_F(FrameTest, TheShutdownMessageAnswersOneAndTheSessionsEndCloses) {
  CMainFrame* frame = Start(Collection(1));
  ASSERT_NE(frame, nullptr);
  HWND hwnd = frame->m_hWnd;
  EXPECT_EQ(SendMessage(hwnd, RegisterWindowMessage(kSystemShutdownMessage), 0, 0), 1);
  EXPECT_FALSE(IsWindow(hwnd));
  app_->ExitInstance();
  trawl::live::Reset();
  frame = Start(Collection(1));
  ASSERT_NE(frame, nullptr);
  hwnd = frame->m_hWnd;
  SendMessage(hwnd, WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  SendMessage(hwnd, WM_ENDSESSION, TRUE, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  app_->m_pMainWnd = nullptr;
}

TEST_F(FrameTest, BarsGroupListCaptionAndSystemMessages) {
  CMainFrame* frame = Start(Collection(2));
  ASSERT_NE(frame, nullptr);
  RECT w;
  GetWindowRect(frame->m_hWnd, &w);
  EXPECT_EQ(w.right - w.left, 420);
  EXPECT_EQ(w.bottom - w.top, 400);
  CToolBar& bar = frame->m_wndToolBar;
  const UINT ids[] = {ID_FILE_SAVE,      ID_FILE_PRINT,  ID_SEPARATOR,    ID_GRAPH_LINE,   ID_GRAPH_BAR,
                      ID_GRAPH_PIE,      ID_SEPARATOR,   ID_TABLE_ABSOLUTE, ID_TABLE_DELTA, ID_TABLE_UPDATE,
                      ID_SEPARATOR,      ID_GROUP_CREATE, ID_SEPARATOR,   ID_SEPARATOR,    ID_SEPARATOR,
                      ID_CONTEXT_HELP};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bar.GetItemID(i), ids[i]) << i;
  RECT b13, b14, list;
  bar.GetItemRect(13, &b13);
  bar.GetItemRect(14, &b14);
  EXPECT_EQ(b13.right - b13.left, 12);
  EXPECT_EQ(b14.right - b14.left, 100);
  GetWindowRect(frame->GroupList(), &list);
  POINT lt{list.left, list.top};
  ScreenToClient(bar.m_hWnd, &lt);
  EXPECT_EQ(lt.x, b14.left);
  EXPECT_EQ(lt.y, 2);
  EXPECT_EQ(list.right - list.left, 100);
  EXPECT_EQ(GetWindowWord(frame->GroupList(), GWW_ID), ID_GROUP_LIST);
  EXPECT_TRUE(frame->m_bFontMade);
  char text[80];
  GetWindowText(Table()->m_hWnd, text, sizeof text);
  EXPECT_STREQ(text, "Statistics - 127.0.0.11 (127.0.0.11)");
  EXPECT_EQ(frame->m_wndSplitter.GetPane(0, 0), reinterpret_cast<CWnd*>(frame->m_pChartView));
  RECT chart;
  GetClientRect(frame->m_pChartView->m_hWnd, &chart);
  // The chart view scrolls a printer page, wider than the pane.
  EXPECT_EQ(chart.bottom, 150 - GetSystemMetrics(SM_CYHSCROLL));
  // The control sits under the caption strip and inside the pane.
  RECT pane, ctl;
  GetClientRect(Table()->m_hWnd, &pane);
  GetWindowRect(Table()->m_pControl->m_hWnd, &ctl);
  POINT cb{ctl.right, ctl.bottom};
  ScreenToClient(Table()->m_hWnd, &cb);
  EXPECT_LE(cb.y, pane.bottom + 1);
  // CTL3D hears colour changes.
  const std::size_t calls = win::Ctl3dLog().size();
  SendMessage(frame->m_hWnd, WM_SYSCOLORCHANGE, 0, 0);
  ASSERT_EQ(win::Ctl3dLog().size(), calls + 1);
  EXPECT_EQ(win::Ctl3dLog().back().call, "Ctl3dColorChange");
}

// ---- Export -------------------------------------------------------------------------

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(FrameTest, SaveWritesEachFormatWithEverySample) {
  const DWORD id = Collection(3, "A<&>\"B");
  CMainFrame* frame = Start(id);
  ASSERT_NE(frame, nullptr);
  struct Case {
    const char* file;
    std::vector<std::string> parts;  // in order
  } cases[] = {
      {"out.tab",
       {"TimeStamp\tA<&>\"B (Acc)\tA<&>\"B (Delta)\tSpeed\n", "2024-06-05 12:00:00\t0\t0\t100\n",
        "2024-06-05 12:01:00\t10\t10\t100\n", "2024-06-05 12:02:00\t20\t10\t100\n"}},
      {"OUT.HT3",
       {"<TABLE BORDER=1>", "<CAPTION>Lab switch - 127.0.0.11 (127.0.0.11)</CAPTION>",
        "<TH>A&lt;&amp;&gt;&quot;B (Acc)</TH>", "<TD>2024-06-05 12:02:00</TD><TD>20</TD>", "</TABLE>"}},
      {"out.htm", {"<meta charset=\"utf-8\">", "<th>A&lt;&amp;&gt;&quot;B (Delta)</th>", "<td>2024-06-05 12:01:00</td><td>10</td>"}},
      {"out.html", {"<meta charset=\"utf-8\">"}},
      {"out.txt", {"TimeStamp\t", "2024-06-05 12:02:00\t20\t10\t100\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = suite_.dir() + "/" + c.file;
    win::TheNullHost().QueueFileAnswer(path);
    SendMessage(frame->m_hWnd, WM_COMMAND, ID_FILE_SAVE, 0);
    const std::string text = ReadFile(path);
    std::size_t at = 0;
    for (const std::string& p : c.parts) {
      const std::size_t found = text.find(p, at);
      EXPECT_NE(found, std::string::npos) << p << "\n" << text;
      if (found != std::string::npos) at = found + p.size();
    }
  }
  // The dialog as asked, the title from the last file.
  const auto& req = win::TheNullHost().FileDialogs().back();
  EXPECT_TRUE(req.save);
  EXPECT_EQ(req.initial, "*.tab");
  EXPECT_EQ(req.default_ext, "");
  EXPECT_EQ(req.filter,
            "Tabbed Files (*.tab) | *.tab | HTML3 Pages (*.ht3) |             *.ht3 | HTML Pages (*.htm) | *.htm | "
            "All Files (*.*) | *.* |");
  EXPECT_STREQ(app_->m_szDocTitle, "out");
  EXPECT_TRUE(win::TheNullHost().Boxes().empty());
}

TEST_F(FrameTest, SaveExportsTheShownBlockAndFailsWithRep002) {
  const DWORD id = Collection(2);
  CMainFrame* frame = Start(id);
  ASSERT_NE(frame, nullptr);
  const std::string path = suite_.dir() + "/s.tab";
  auto lines = [&] {
    const std::string t = ReadFile(path);
    return std::count(t.begin(), t.end(), '\n');
  };
  // Cancel: nothing written, the title stays.
  win::TheNullHost().QueueFileAnswer(std::nullopt);
  SendMessage(frame->m_hWnd, WM_COMMAND, ID_FILE_SAVE, 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_STREQ(app_->m_szDocTitle, "Untitled");
  Sample(id);  // the first live block: three samples
  Sample(id);  // two rows appended
  Sample(id);
  EXPECT_EQ(Table()->m_nRows, 5);
  win::TheNullHost().QueueFileAnswer(path);
  SendMessage(frame->m_hWnd, WM_COMMAND, ID_FILE_SAVE, 0);
  EXPECT_EQ(lines(), 1 + 3) << "the shown block's samples";
  SendMessage(frame->m_hWnd, WM_COMMAND, ID_TABLE_UPDATE, 0);
  win::TheNullHost().QueueFileAnswer(path);
  SendMessage(frame->m_hWnd, WM_COMMAND, ID_FILE_SAVE, 0);
  EXPECT_EQ(lines(), 1 + 5) << "after Update all of them";
  EXPECT_STREQ(app_->m_szDocTitle, "s");

  // A directory that is not there: REP-002, the title stays.
  win::TheNullHost().Reset();
  win::TheNullHost().QueueFileAnswer(suite_.dir() + "/missing/x.tab");
  SendMessage(frame->m_hWnd, WM_COMMAND, ID_FILE_SAVE, 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "REP-002: Failed to save data to file. Please check disk space, filename and try again."}));
  EXPECT_EQ(win::TheNullHost().Boxes().back().type & 0xF0u, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_STREQ(app_->m_szDocTitle, "s");
  // One that cannot be written (not for root, who may write anywhere).
  if (geteuid() != 0) {
    const std::string locked = suite_.dir() + "/locked";
    std::filesystem::create_directory(locked);
    chmod(locked.c_str(), 0500);
    win::TheNullHost().QueueFileAnswer(locked + "/x.tab");
    SendMessage(frame->m_hWnd, WM_COMMAND, ID_FILE_SAVE, 0);
    chmod(locked.c_str(), 0700);
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_STREQ(app_->m_szDocTitle, "s");
  }
}

// Where an export may go: a name as long as a name may be (the file written
// beside it has one that fits); through the user's own link in a shared
// sticky directory; not through another user's link there (REP-002, its
// target kept), nor into a FIFO.
TEST_F(FrameTest, SaveWritesALongNameAndFollowsOnlyTheLinksTheKernelWould) {
  const DWORD id = Collection(2);
  CMainFrame* frame = Start(id);
  ASSERT_NE(frame, nullptr);
  const std::string rep002 = "REP-002: Failed to save data to file. Please check disk space, filename and try again.";
  // The boxes of a save, but for the question whether to replace what is
  // there (its default answer, Yes, lets the save go on).
  auto save = [&](const std::string& path) {
    win::TheNullHost().Reset();
    win::TheNullHost().QueueFileAnswer(path);
    SendMessage(frame->m_hWnd, WM_COMMAND, ID_FILE_SAVE, 0);
    std::vector<std::string> boxes = BoxTexts();
    std::erase(boxes, path + " already exists.\nDo you want to replace it?");
    return boxes;
  };
  for (std::size_t len : {245u, 255u}) {
    const std::string name = std::string(len - 4, 'n') + ".tab";
    EXPECT_TRUE(save(suite_.dir() + "/" + name).empty()) << len;
    EXPECT_NE(ReadFile(suite_.dir() + "/" + name).find('\t'), std::string::npos) << len;
  }
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root";
  corvan::test::SaveTraps traps(suite_.dir(), ".tab");
  ASSERT_TRUE(traps.ready());
  EXPECT_EQ(save(traps.planted.string()), std::vector<std::string>{rep002});
  EXPECT_EQ(save(traps.fifo.string()), std::vector<std::string>{rep002});
  EXPECT_TRUE(save(traps.own.string()).empty());
  EXPECT_EQ(ReadFile(traps.victim.string()), corvan::test::SaveTraps::kVictimText);
  EXPECT_NE(ReadFile(traps.own_target.string()).find('\t'), std::string::npos);
  EXPECT_TRUE(traps.FifoStillFifo());
}

}  // namespace
