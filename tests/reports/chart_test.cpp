// The chart pane of reports under the null host, on the program started on a
// real collection: the registration scan as a table, the chart commands and
// their messages, what PushChartData hands the real chart controls (and
// each of its failures), the blocks kept after many charts, the object's
// handles, cursors, extent and redraw areas, and the selection tool with the
// in-place menus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "include/corvan.h"
#include "include/plenor.h"
#include "include/trawlapi.h"
#include "platform/afx/olecli.h"
#include "platform/charts/chartctl.h"
#include "platform/charts/chartdata.h"
#include "platform/win/cursor.h"
#include "platform/win/input.h"
#include "platform/win/memory.h"
#include "platform/win/menu.h"
#include "platform/win/regdb.h"
#include "reports/listvw.h"
#include "reports/mainfrm.h"
#include "reports/reprapp.h"
#include "reports/reprdoc.h"
#include "reports/repritem.h"
#include "reports/reprobj.h"
#include "reports/reprview.h"
#include "reports/resource.h"
#include "tests/platform/win/wintest.h"
#include "tests/suite/trawltest.h"

namespace {

using reports::CReprApp;
using reports::CReprDoc;
using reports::CReprOleObj;
using reports::CReprView;

const char* const kRep001 = "REP-001: Unable to assign memory.";
const char* const kRep003 = "REP-003: Failed to create chart object. Please check chart.dll registration and try again.";
const char* const kBadKind = "The chart type to be created is invalid.";
// Compared with the box text as a whole, so the two spaces after the first sentence count.
const char* const k102 = "Failed to create object.  Make sure the object is entered in the system registry.";

struct RowItem {
  std::string name;
  float value;
};

// What the chart-data source fills: row data, or a series of points per
// item (the point blocks are tracked memory the view frees).
struct Source {
  // Four items by default. Tests derive their numbers from these values and from items.size(), so
  // a change here also changes the expected block counts and the In Errors checks.
  std::vector<RowItem> items = {{"In Octets", 9}, {"Out Octets", 9}, {"In Errors", 5}, {"Out Errors", 1}};
  int points = 3;
  int rc = reports::kDataOk;
  int calls = 0;
  // Stands in for the frame's source, with its result chosen through rc. The call is counted
  // before rc is looked at, so a failing answer still shows in calls; a test can thus tell "asked
  // and refused" from "not asked at all".
  int Fill(int kind, BYTE* b) {
    ++calls;
    if (rc != reports::kDataOk) return rc;
    using namespace chartdata;
    le::put(b, kCount, static_cast<DWORD>(items.size()));
    le::put(b, kKind, kind == reports::kChartLine ? kKindLine : kKindRow);
    le::put_text(b, kText, "12/24/26 10:00:00");
    for (std::size_t i = 0; i < items.size(); ++i) {
      PutFloat(b, ItemField(i, kItemValue), items[i].value);
      le::put_text(b, ItemField(i, kItemName), items[i].name);
      if (kind != reports::kChartLine) continue;
      // One block per item, for line charts only. If an allocation fails, the handles of the
      // earlier items are already in b along with the item count, so whoever owns b still has to
      // free them.
      const HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>(points) * kPointSize, __FILE__, __LINE__);
      if (!h) return reports::kDataNoMem;
      auto* p = static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__));
      for (int k = 0; k < points; ++k) {
        // With three points the times are 1700000000, 1700000060 and 1700000120.
        le::put(p, PointField(static_cast<std::size_t>(k), kPointTime), static_cast<DWORD>(1700000000 + 60 * k));
        // The value grows with the point's index: In Errors, at 5, gives 0, 5 and 10.
        PutFloat(p, PointField(static_cast<std::size_t>(k), kPointValue), items[i].value * static_cast<float>(k));
      }
      vUnlockMem(h, __FILE__, __LINE__);
      // The handle goes into b only after the unlock. From here on the block belongs to the holder
      // of b, and nothing in Source frees it.
      le::put(b, ItemField(i, kItemPoints), h.raw());
    }
    le::put(b, kPointCount, static_cast<DWORD>(points));
    return reports::kDataOk;
  }
};

// Runs the whole program for each test: SetUp starts it on a temporary suite and puts source_ in
// place of the table, and TearDown closes it and checks that neither controls nor memory blocks
// remain. Tests may therefore change the registration table, the memory limit and the view's state
// freely, but must free the blocks they obtain themselves.
class ChartTest : public wintest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(suite_.Make("reports-chart-XXXXXX"));
    inst_ = reports::RegisterReportsResources();
    trawl::live::Reset();
    // Counted before the program starts, so the comparison in TearDown covers everything the
    // program allocated, not just the charts.
    blocks_ = win::GlobalBlocks().size();
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  void TearDown() override {
    // Lifted first: a test that ended with a limit set would otherwise make the shutdown below,
    // and the next test, run short of memory.
    win::SetGlobalMemoryLimit(0);
    // app_ is still null when Start failed before making it, so a failed start can be torn down
    // too. The window goes before ExitInstance, and the application object last.
    if (app_) {
      if (CWnd* main = app_->m_pMainWnd) main->DestroyWindow();
      app_->ExitInstance();
      app_.reset();
    }
    // Tests remove classes and add made-up ones. Clearing the table and registering the controls
    // again gives the next test in this process the full set.
    win::ClearRegistrationTable();
    charts::RegisterChartControls();
    trawl::live::Reset();
    // Messages and temporary window objects left by the shutdown are cleared before the counts are
    // taken, so the two checks see the final state.
    win::PumpMessages();
    MSG m;
    while (PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE)) {
    }
    CWnd::DeleteTempMap();
    EXPECT_EQ(charts::LiveChartControls(), 0u);
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
    WindowFixture::TearDown();
  }
  // Fills the suite's stores first and only then starts the program, since it is given the
  // collection's id on its command line. It uses ASSERT, so it returns at the first failure; SetUp
  // wraps the call to notice that.
  void Start() {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    d.addr = trawltest::Addr("127.0.0.11");
    d.name = "sw24-lab";
    d.read_community = "public";
    d.type = 14;
    DWORD key;
    ASSERT_EQ(db.Add(d, &key), PL_OK);
    trawl::Store store;
    ASSERT_EQ(store.Open(trawl::StorePath()), TR_OK);
    // Two statistics of the first predefined group, three samples a minute
    // apart.
    trawl::Collection c = trawltest::Coll(
        "127.0.0.11", "Port 1",
        {trawltest::Stat("In Octets", {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, trawl::Syntax::kCounter, 1),
         trawltest::Stat("Out Octets", {1, 3, 6, 1, 2, 1, 2, 2, 1, 16, 1}, trawl::Syntax::kCounter, 1)});
    // Define takes the collection by pointer and gives it the id that AddSample and the command
    // line use below.
    ASSERT_EQ(store.Define(&c), TR_OK);
    for (DWORD k = 0; k < 3; ++k) {
      trawl::Sample s;
      // The samples are (5, 7), (905, 407) and (1805, 807), at uptimes 100, 6100 and 12100. Both
      // counters only rise, so there is no wrap between samples.
      s.time = 1700000000 + 60 * k;
      s.uptime = 100 + 6000 * k;
      s.raw = {5 + 900 * k, 7 + 400 * k};
      ASSERT_EQ(store.AddSample(c.id, &s), TR_OK);
    }
    app_ = std::make_unique<CReprApp>();
    app_->m_hInstance = inst_;
    // Kept in a member because the application gets only a pointer to its characters, which must
    // stay valid while it runs.
    line_ = "D" + std::to_string(c.id);
    app_->m_lpCmdLine = line_.c_str();
    app_->m_nCmdShow = SW_SHOWNORMAL;
    app_->SetUpNames();
    ASSERT_TRUE(app_->InitInstance());
    frame_ = static_cast<CFrameWnd*>(app_->m_pMainWnd);
    ASSERT_NE(frame_, nullptr);
    doc_ = dynamic_cast<CReprDoc*>(frame_->GetActiveDocument());
    ASSERT_NE(doc_, nullptr);
    // Stops at the first view of the document that is a CReprView; the cast yields null for other
    // kinds and the loop goes on.
    for (POSITION pos = doc_->GetFirstViewPosition(); pos && !view_;)
      view_ = dynamic_cast<CReprView*>(doc_->GetNextView(pos));
    ASSERT_NE(view_, nullptr);
    // Saved before it is replaced, for the tests that need the real table behind the chart.
    table_source_ = view_->m_chartSource;
    // Reads source_ at the time of the call, so a test can change rc or the items after SetUp and
    // the next chart sees it.
    view_->m_chartSource = [this](int kind, BYTE* b) { return source_.Fill(kind, b); };
    frame_->SetActiveView(view_);
    // The fill's default line chart goes: the tests start without a chart.
    view_->ClearChart();
    // The data block outlives the chart, so it is freed separately; otherwise base_blocks_ would
    // include it and the block counts in the tests would be off by it.
    view_->FreeChartData();
    base_blocks_ = win::GlobalBlocks().size();
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : win::TheNullHost().Boxes()) out.push_back(b.text);
    return out;
  }
  // Null while the document holds no control. The model belongs to the present control, so fetch
  // it again after a command that replaces the chart.
  const charts::ChartModel* Model() const {
    return doc_->m_pControlUnk ? charts::ChartModelOf(doc_->m_pControlUnk) : nullptr;
  }
  CReprOleObj* Chart() const { return doc_->Objects().empty() ? nullptr : doc_->Objects().front(); }
  // The pane in the document's coordinates, where y grows upwards, so that it can be compared
  // directly with an object's m_position.
  CRect ClientInDoc() const {
    CRect r;
    view_->GetClientRect(&r);
    view_->ClientToDoc(r);
    return r;
  }

  corvan::test::TempSuite suite_;
  HINSTANCE inst_;
  std::unique_ptr<CReprApp> app_;
  std::string line_;
  // blocks_ is the count before the program starts, base_blocks_ the count with the program
  // running and no chart.
  std::size_t blocks_ = 0, base_blocks_ = 0;
  CFrameWnd* frame_ = nullptr;
  CReprDoc* doc_ = nullptr;
  CReprView* view_ = nullptr;
  Source source_;
  CReprView::ChartSource table_source_;  // the frame's: the statistics table
};

// Ids that differ only in their last byte, so the table below can name a class by one number. 0 is
// kept for "not found", which is compared with an empty CLSID.
constexpr CLSID Clsid(BYTE n) { return CLSID{0x4A11D000, 0x1111, 0x2222, {0x33, 0x44, 0, 0, 0, 0, 0, n}}; }

// ---- The registration scan ----------------------------------------------------------

TEST_F(ChartTest, FindChartControlsAsATable) {
  struct Entry {
    const char* prog_id;
    const char* name;
    DWORD misc;
    BYTE n;
  };
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    WORD found;
    BYTE pie, line, bar;  // the class ids found (their last byte)
  };
  const DWORD ok = charts::kChartMiscStatus;
  // The cases fix the rules of the scan: names match with their case, one of the two OLEMISC bits
  // is enough (inside-out alone passes, 0x20000 does not), and the last match wins. In the
  // duplicate case class 1 is found first, then class 9 replaces it.
  const std::vector<Case> cases = {
      {"none", {}, 0, 0, 0, 0},
      {"bar only", {{"Corvan.Bar.1", "Bar Control", ok, 3}}, reports::kFoundBar, 0, 0, 3},
      {"pie only", {{"Corvan.Pie.1", "Pie Control", ok, 1}}, reports::kFoundPie, 1, 0, 0},
      {"all three",
       {{"Corvan.Pie.1", "Pie Control", ok, 1}, {"Corvan.Line.1", "Line Control", ok, 2},
        {"Corvan.Bar.1", "Bar Control", ok, 3}},
       7, 1, 2, 3},
      {"a wrong case", {{"Corvan.Pie.1", "pie control", ok, 1}, {"Corvan.Bar.1", "Bar control", ok, 3}}, 0, 0, 0, 0},
      {"without 0x180", {{"Corvan.Pie.1", "Pie Control", 0x20000, 1}}, 0, 0, 0, 0},
      {"inside-out alone", {{"Corvan.Line.1", "Line Control", OLEMISC_INSIDEOUT, 2}}, reports::kFoundLine, 0, 2, 0},
      {"a later duplicate",
       {{"A.Pie.1", "Pie Control", ok, 1}, {"B.Pie.1", "Pie Control", OLEMISC_ACTIVATEWHENVISIBLE, 9}},
       reports::kFoundPie, 9, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the entries of earlier cases would still be found.
    win::ClearRegistrationTable();
    // A file type's key names a control too: names starting with "." are
    // passed over.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".rep", REG_SZ, "Pie Control", 11), ERROR_SUCCESS);
    for (const Entry& e : c.entries) win::RegisterOleClass({Clsid(e.n), e.prog_id, e.name, e.misc, nullptr});
    // The ids are emptied so that a result of the previous case can't pass for a new one. m_wFound
    // is left as it was: the scan itself has to start it from zero, which the cases expecting 0
    // after a find check.
    view_->m_clsidPie = view_->m_clsidLine = view_->m_clsidBar = CLSID{};
    view_->FindChartControls();
    EXPECT_EQ(view_->m_wFound, c.found);
    EXPECT_EQ(view_->m_clsidPie, c.pie ? Clsid(c.pie) : CLSID{});
    EXPECT_EQ(view_->m_clsidLine, c.line ? Clsid(c.line) : CLSID{});
    EXPECT_EQ(view_->m_clsidBar, c.bar ? Clsid(c.bar) : CLSID{});
    // Each registry key the scan opened must be closed again, also when nothing matched.
    EXPECT_EQ(win::OpenKeyCount(), 0u);
  }
}

TEST_F(ChartTest, EachCommandWithoutItsControlShowsRep003AndChangesNothing) {
  win::ClearRegistrationTable();
  charts::RegisterChartControls();
  win::UnregisterOleClass(charts::kPieClsid);
  win::UnregisterOleClass(charts::kLineClsid);
  // The commands go by the result of the last scan, not by the registry, so a change to the table
  // counts only after another scan.
  view_->FindChartControls();
  ASSERT_EQ(view_->m_wFound, reports::kFoundBar);
  view_->OnGraphBar();
  ASSERT_NE(Chart(), nullptr) << "the bar chart";
  EXPECT_TRUE(Boxes().empty());
  CReprOleObj* bar = Chart();
  view_->OnGraphLine();
  view_->OnGraphPie();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kRep003, kRep003}));
  EXPECT_EQ(Chart(), bar) << "the bar chart stays";
  // Only the bar chart asked for data: the two refused commands stopped before the source was
  // called and before the existing chart was touched.
  EXPECT_EQ(source_.calls, 1);

  win::ClearRegistrationTable();
  view_->FindChartControls();
  EXPECT_EQ(view_->m_wFound, 0);
  view_->OnGraphPie();
  // Boxes add up because the null host is not reset in this test: two from before and one now.
  EXPECT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes().back(), kRep003);
}

TEST_F(ChartTest, EveryFillShowsRep003WhenTheLineControlIsMissing) {
  win::UnregisterOleClass(charts::kLineClsid);
  view_->FindChartControls();
  ASSERT_EQ(view_->m_wFound, reports::kFoundBar | reports::kFoundPie);
  // The update goes through the frame's own source again, as in the running program.
  view_->m_chartSource = table_source_;
  for (int round = 1; round <= 2; ++round) {
    frame_->SendMessage(WM_COMMAND, reports::ID_TABLE_UPDATE);
    // One more message per fill, so the first does not silence the second: one box after round 1,
    // two after round 2.
    EXPECT_EQ(Boxes(), std::vector<std::string>(static_cast<std::size_t>(round), kRep003)) << "fill " << round;
    EXPECT_TRUE(doc_->Objects().empty());
  }
}

// ---- Making and feeding the control ------------------------------------------------

TEST_F(ChartTest, EachKindFillsThePaneAndTheControlGetsThePropertiesAndTheData) {
  struct Case {
    void (CReprView::*command)();
    charts::ChartKind kind;
    CLSID clsid;
  };
  // The kinds run one after another on the same document, so the second and third also test
  // replacing a chart.
  for (const Case& c : {Case{&CReprView::OnGraphPie, charts::ChartKind::kPie, charts::kPieClsid},
                        Case{&CReprView::OnGraphBar, charts::ChartKind::kBar, charts::kBarClsid},
                        Case{&CReprView::OnGraphLine, charts::ChartKind::kLine, charts::kLineClsid}}) {
    (view_->*c.command)();
    ASSERT_EQ(doc_->Objects().size(), 1u);
    CReprOleObj* obj = Chart();
    EXPECT_EQ(obj->m_position, ClientInDoc()) << "the chart fills the pane";
    ASSERT_NE(obj->m_pClientItem, nullptr);
    EXPECT_EQ(obj->m_pClientItem->GetItemState(), COleClientItem::loadedState) << "closed after it showed";
    EXPECT_EQ(view_->m_selection, std::vector<CReprOleObj*>{obj});
    EXPECT_EQ(doc_->m_classTypeId, c.clsid);
    const charts::ChartModel* m = Model();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, c.kind);
    EXPECT_EQ(m->back, 0xC0C0C0u);
    EXPECT_EQ(m->fore, 0u);
    EXPECT_EQ(m->caption, "Graph");
    EXPECT_EQ(m->font.face, "Arial");
    // OLE font sizes are in ten-thousandths of a point, so 80000 is 8 points.
    EXPECT_EQ(m->font.size_cy, 80000);
    EXPECT_EQ(m->font.weight, 400);
    ASSERT_EQ(m->items.size(), 4u);
    EXPECT_EQ(m->items[2].name, "In Errors");
    EXPECT_EQ(m->items[2].value, 5.0f);
    if (c.kind == charts::ChartKind::kLine) {
      ASSERT_EQ(m->items[2].points.size(), 3u);
      // In Errors is 5 and the point's index 2, so the source wrote 10; the next check is its base
      // time plus one step of 60.
      EXPECT_EQ(m->items[2].points[2].value, 10.0f);
      EXPECT_EQ(m->items[2].points[1].time, 1700000060u);
    } else {
      EXPECT_EQ(m->date, "12/24/26 10:00:00");
    }
    EXPECT_EQ(charts::LiveChartControls(), 1u) << "the previous control went";
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartTest, PushChartDataResultsAndMessages) {
  // PushChartData needs a control to talk to, so one is made first and the cases reuse it.
  view_->OnGraphPie();
  ASSERT_NE(Chart(), nullptr);
  struct Case {
    const char* what;
    int kind;
    int rc;            // the source's answer
    std::size_t limit;  // bytes the memory may hold above what it holds now; 0 none
    HRESULT result;
    const char* box;
  };
  const std::vector<Case> cases = {
      {"pie", reports::kChartPie, reports::kDataOk, 0, S_OK, nullptr},
      {"bar", reports::kChartBar, reports::kDataOk, 0, S_OK, nullptr},
      {"line", reports::kChartLine, reports::kDataOk, 0, S_OK, nullptr},
      {"another kind", 3, reports::kDataOk, 0, E_FAIL, kBadKind},
      {"no row selected", reports::kChartPie, 31, 0, E_FAIL, nullptr},
      {"no line column", reports::kChartLine, 30, 0, E_FAIL, nullptr},
      {"the table has no memory", reports::kChartBar, reports::kDataNoMem, 0, E_OUTOFMEMORY, kRep001},
      {"no memory for the block", reports::kChartPie, reports::kDataOk, 100, E_OUTOFMEMORY, kRep001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the boxes of the previous case, so each case is compared with at most one message.
    win::TheNullHost().Reset();
    source_.rc = c.rc;
    const int calls = source_.calls;
    if (c.limit) {
      // The previous block goes first: what is left must not fit 686 bytes.
      view_->FreeChartData();
      // Only 100 bytes above the present use are allowed, so the data block itself can't be
      // allocated.
      win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + c.limit);
    }
    EXPECT_EQ(doc_->PushChartData(view_, c.kind), c.result);
    // Lifted before the checks, so that only the push runs under the limit.
    win::SetGlobalMemoryLimit(0);
    EXPECT_EQ(Boxes(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    // The source is asked only for a known kind and once the block exists. Kind 3 is refused
    // before that, and the limited case fails before that, while answers 30 and 31 still count as
    // a call.
    const bool asked = !c.limit && (c.kind == 1 || c.kind == 2 || c.kind == 4);
    EXPECT_EQ(source_.calls, calls + (asked ? 1 : 0));
    // A failing source does not cost the view its block; only the failed allocation leaves it with
    // none.
    if (c.limit) EXPECT_FALSE(view_->m_hChartData);
    else EXPECT_TRUE(view_->m_hChartData) << "the view keeps the block";
  }
  source_.rc = reports::kDataOk;
  view_->ClearChart();
  // The control is gone here but the kind is valid and the source would succeed, so the result
  // comes from the missing control alone.
  EXPECT_EQ(doc_->PushChartData(view_, reports::kChartPie), E_POINTER) << "no control, no dispatch";
}

TEST_F(ChartTest, AControlThatCannotBeMadeShows102AndAFailedPushIsSilent) {
  // The class is found, then its class key goes: it cannot be created.
  ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{6F1C2A41-3B8E-4D52-9A17-5C0E8B2D7A01}"), ERROR_SUCCESS);
  // There is no new scan after the key is deleted, so the pie still counts as found. The command
  // gets past the REP-003 check and fails at creation, hence the other message.
  view_->OnGraphPie();
  EXPECT_EQ(Boxes(), std::vector<std::string>{k102});
  EXPECT_TRUE(doc_->Objects().empty());
  EXPECT_TRUE(view_->m_selection.empty());

  win::TheNullHost().Reset();
  source_.rc = 31;
  // Here the control can be made and the push then fails. The half-made chart must be taken down
  // completely: object, control and event sink.
  view_->OnGraphBar();
  EXPECT_TRUE(Boxes().empty()) << "no row selected: no message";
  EXPECT_TRUE(doc_->Objects().empty());
  EXPECT_EQ(charts::LiveChartControls(), 0u) << "the control is not kept";
  EXPECT_EQ(doc_->m_pEventSink, nullptr);
}

TEST_F(ChartTest, AfterTwentyChartsOnlyTheCurrentChartsBlocksAreLeft) {
  void (CReprView::*commands[3])() = {&CReprView::OnGraphLine, &CReprView::OnGraphBar, &CReprView::OnGraphPie};
  // The last pass has i = 19, and 19 % 3 = 1 picks OnGraphBar. The kinds alternate so that line
  // charts, with their point blocks, are replaced by charts without any.
  for (int i = 0; i < 20; ++i) (view_->*commands[i % 3])();
  // The 20th chart is a bar chart: its CHARTDATA block alone.
  EXPECT_EQ(win::GlobalBlocks().size(), base_blocks_ + 1) << win::GlobalLeakReport(win::GlobalBlocks());
  view_->OnGraphLine();
  // With four items this is five blocks above the base: one for the data and one for each item's
  // points.
  EXPECT_EQ(win::GlobalBlocks().size(), base_blocks_ + 1 + source_.items.size())
      << "the line chart's block and its four point blocks";
  EXPECT_EQ(charts::LiveChartControls(), 1u);
  EXPECT_TRUE(Boxes().empty());
  // The fixture's end checks that nothing is left once the frame is gone.
}

TEST_F(ChartTest, TheTablesSelectionsReachTheControl) {
  auto* frame = static_cast<reports::CMainFrame*>(frame_);
  reports::CListView* table = frame->m_pTableView;
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(table_source_);
  view_->m_chartSource = table_source_;
  // Nothing selected: no chart, no message.
  view_->OnGraphPie();
  EXPECT_TRUE(doc_->Objects().empty());
  EXPECT_TRUE(Boxes().empty());
  // The row of the first sample, from its first statistic shown on.
  for (LONG col = 2; col <= table->m_nCols && table->m_lSelRow == 0; ++col) table->Click(col, 1, false);
  ASSERT_EQ(table->m_lSelRow, 1);
  view_->OnGraphPie();
  ASSERT_NE(Model(), nullptr);
  std::vector<BYTE> expect(chartdata::kSize);
  // The table is asked directly for the same row, so the control's items are compared with the
  // table's own answer rather than with fixed numbers.
  ASSERT_EQ(table->GetRowChartData(expect.data()), reports::CD_OK);
  const charts::ChartModel& m = *Model();
  ASSERT_EQ(m.items.size(), le::get(expect.data(), chartdata::kCount));
  ASSERT_FALSE(m.items.empty());
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    EXPECT_EQ(m.items[i].name, le::get_text(expect.data(), chartdata::ItemField(i, chartdata::kItemName)));
    EXPECT_EQ(m.items[i].value, chartdata::GetFloat(expect.data(), chartdata::ItemField(i, chartdata::kItemValue)));
  }
  EXPECT_EQ(m.date, le::get_text(expect.data(), chartdata::kText));
  // A statistic's column for the line chart: one point per table row.
  for (LONG col = 2; col <= table->m_nCols && table->m_nChartCols == 0; ++col) table->Click(col, 0, false);
  ASSERT_EQ(table->m_nChartCols, 1);
  view_->OnGraphLine();
  ASSERT_NE(Model(), nullptr);
  ASSERT_EQ(Model()->kind, charts::ChartKind::kLine);
  ASSERT_EQ(Model()->items.size(), 1u);
  std::vector<BYTE> line(chartdata::kSize);
  ASSERT_EQ(table->GetLineChartData(line.data()), reports::CD_OK);
  EXPECT_EQ(Model()->items[0].points.size(), le::get(line.data(), chartdata::kPointCount));
  EXPECT_GT(Model()->items[0].points.size(), 0u);
  // This block was made for the test's own call, not for the view, so the test must free it;
  // otherwise the count in TearDown would be one too high.
  vFreeMem(HGLOBAL{static_cast<WORD>(le::get(line.data(), chartdata::ItemField(0, chartdata::kItemPoints)))}, __FILE__,
           __LINE__);
  EXPECT_TRUE(Boxes().empty());
}

// ---- The drawing object -------------------------------------------------------------

TEST_F(ChartTest, HandlesHitWithinThreePixelsAndShowTheirCursors) {
  view_->OnGraphPie();
  CReprOleObj* obj = Chart();
  ASSERT_NE(obj, nullptr);
  // Set by hand to a rectangle around the origin, so the handle positions are round numbers. The
  // top (100) is above the bottom (-100) because y grows upwards.
  obj->m_position = CRect(-200, 100, 200, -100);  // y upwards
  struct Case {
    int handle;
    CPoint at;
    const char* cursor;
  };
  const std::vector<Case> cases = {
      {1, {-200, 100}, IDC_SIZENWSE}, {2, {0, 100}, IDC_SIZENS},    {3, {200, 100}, IDC_SIZENESW},
      {4, {200, 0}, IDC_SIZEWE},      {5, {200, -100}, IDC_SIZENWSE}, {6, {0, -100}, IDC_SIZENS},
      {7, {-200, -100}, IDC_SIZENESW}, {8, {-200, 0}, IDC_SIZEWE},
  };
  EXPECT_EQ(obj->GetHandleCount(), 8);
  // Handles are numbered clockwise from the top left: odd numbers are corners, even ones the
  // middles of the sides. Opposite handles, such as 1 and 5, share a cursor.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    EXPECT_EQ(obj->GetHandle(c.handle), c.at);
    EXPECT_EQ(obj->GetHandleCursor(c.handle), LoadCursor(nullptr, c.cursor));
    CPoint client = c.at;
    // The tolerance is in pixels, so the offsets are added in client coordinates and the point is
    // converted back for HitTest.
    view_->DocToClient(client);
    for (const auto& [dx, dy, hit] : std::vector<std::tuple<int, int, bool>>{
             {3, 3, true}, {-3, -3, true}, {3, -3, true}, {4, 0, false}, {0, -4, false}}) {
      CPoint p(client.x + dx, client.y + dy);
      view_->ClientToDoc(p);
      const int got = obj->HitTest(p, view_, TRUE);
      // A handle's area reaches 3 pixels each way, 7 by 7 in all; 4 pixels off on one axis already
      // misses. A miss is only checked as "not this handle", since the point may still give
      // another result.
      if (hit) EXPECT_EQ(got, c.handle) << dx << "," << dy;
      else EXPECT_NE(got, c.handle) << dx << "," << dy;
    }
  }
  // With FALSE the result is no handle number: 1 means inside the object and 0 outside.
  EXPECT_EQ(obj->HitTest(CPoint(10, 10), view_, FALSE), 1) << "inside";
  EXPECT_EQ(obj->HitTest(CPoint(500, 10), view_, FALSE), 0) << "outside";
}

TEST_F(ChartTest, ExtentChangesRescaleTheObject) {
  view_->OnGraphBar();
  CReprOleObj* obj = Chart();
  ASSERT_NE(obj, nullptr);
  auto* item = obj->m_pClientItem;
  const SIZE now = charts::kDefaultExtent;  // 10160 x 5080
  struct Case {
    const char* what;
    CSize stored;
    DWORD aspect;
    CRect expect;
  };
  // 400 wide and 200 high. The top left corner stays and the size is multiplied by new extent over
  // stored extent: half stored gives 800 by 400, so right = -300 + 800 = 500 and bottom = 200 -
  // 400 = -200. Stored twice as wide, the width becomes 200 and right = -100.
  const CRect start(-300, 200, 100, 0);
  const std::vector<Case> cases = {
      {"the same extent", CSize(now.cx, now.cy), DVASPECT_CONTENT, start},
      {"half as large before", CSize(now.cx / 2, now.cy / 2), DVASPECT_CONTENT, CRect(-300, 200, 500, -200)},
      {"twice as wide before", CSize(now.cx * 2, now.cy), DVASPECT_CONTENT, CRect(-300, 200, -100, 0)},
      {"nothing stored", CSize(0, 0), DVASPECT_CONTENT, start},
      {"aspect 3", CSize(now.cx / 2, now.cy / 2), 3, start},
      {"aspect 4", CSize(now.cx / 2, now.cy / 2), 4, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    obj->m_position = start;
    // Plays the extent known from before; UpdateExtent compares it with what the control reports
    // now. With 0 stored there is no ratio to scale by, so the position stays.
    item->m_extent = c.stored;
    item->m_nDrawAspect = c.aspect;
    item->UpdateExtent();
    // Put back at once so that the aspect of this case does not reach later use of the item.
    item->m_nDrawAspect = DVASPECT_CONTENT;
    EXPECT_EQ(obj->m_position, c.expect);
    // The control has no extent for aspects 3 and 4: nothing is read then.
    const CSize stored = c.aspect == DVASPECT_CONTENT ? CSize(now.cx, now.cy) : c.stored;
    // After a successful read the control's extent is stored, even when the position did not
    // change, so a second update would not scale again.
    EXPECT_EQ(item->m_extent, stored);
  }
}

TEST_F(ChartTest, RedrawAreasFollowSelectionAndActivation) {
  view_->OnGraphPie();
  CReprOleObj* obj = Chart();
  ASSERT_NE(obj, nullptr);
  obj->m_position = CRect(-100, 100, 100, -100);
  CRect client = obj->m_position;
  // Converted to pixels because the margins in the cases are pixels; the conversion also turns y
  // round, so top is the smaller number.
  view_->DocToClient(client);
  struct Case {
    bool active, selected;
    CRect expect;
  };
  const std::vector<Case> cases = {
      {false, false, CRect(client.left - 1, client.top - 1, client.right + 1, client.bottom + 1)},
      {false, true, CRect(client.left - 1, client.top - 1, client.right + 1, client.bottom + 1)},
      {true, false, CRect(client.left - 1, client.top - 1, client.right + 1, client.bottom + 1)},
      {true, true, CRect(client.left - 5, client.top - 6, client.right + 6, client.bottom + 5)},
  };
  // The margin is 1 pixel unless the view is active and the object selected. Then it is 5 on the
  // left and bottom and 6 on the top and right. One condition alone is not enough.
  for (const Case& c : cases) {
    view_->m_bActive = c.active;
    view_->m_selection.clear();
    if (c.selected) view_->m_selection.push_back(obj);
    EXPECT_EQ(view_->InvalidRect(obj), c.expect) << c.active << c.selected;
  }
}

TEST_F(ChartTest, AResizeKeepsTheChartFillingThePane) {
  view_->OnGraphLine();
  ASSERT_NE(Chart(), nullptr);
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{300, 120}, {700, 260}, {1024, 400}}) {
    // Only the size changes; the position arguments are ignored. The expected rectangle is worked
    // out again after each resize, so the chart must have followed both shrinking and growing.
    view_->SetWindowPos(nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(Chart()->m_position, ClientInDoc()) << w << "x" << h;
  }
}

// ---- The selection tool -------------------------------------------------------------

TEST_F(ChartTest, PressSelectsDoubleClickOpensWithTheContainerMenuAndAPressClosesIt) {
  view_->OnGraphPie();
  CReprOleObj* obj = Chart();
  ASSERT_NE(obj, nullptr);
  const HMENU own = GetMenu(frame_->m_hWnd);
  // The chart command leaves the new object selected, so the selection is emptied to show that the
  // press makes it.
  view_->m_selection.clear();
  ASSERT_TRUE(view_->m_bActive);
  view_->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(view_->m_selection, std::vector<CReprOleObj*>{obj});
  // The press takes the mouse capture and the release must give it back, or later mouse input
  // would keep going to the view.
  EXPECT_EQ(GetCapture(), view_->m_hWnd);
  view_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_NE(GetCapture(), view_->m_hWnd);

  view_->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(obj->m_pClientItem->GetItemState(), COleClientItem::activeUIState);
  const HMENU shown = GetMenu(frame_->m_hWnd);
  EXPECT_NE(shown, own) << "the menu of set 6";
  // Esc leaves a control that activates when visible open.
  frame_->SendMessage(WM_COMMAND, reports::ID_END_INPLACE);
  EXPECT_EQ(obj->m_pClientItem->GetItemState(), COleClientItem::activeUIState);

  // Sent straight to the view while the control is open. It closes the control back to its loaded
  // state, unlike the command above, and the frame's own menu must return with it.
  view_->SendMessage(WM_LBUTTONDOWN, MK_SHIFT, MAKELPARAM(30, 30));
  view_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 30));
  EXPECT_EQ(obj->m_pClientItem->GetItemState(), COleClientItem::loadedState);
  EXPECT_EQ(GetMenu(frame_->m_hWnd), own) << "the menu of set 2 again";

  // Not active: the view ignores the button.
  view_->m_selection.clear();
  // Only the flag changes; the same press at the same point selected the object earlier in this
  // test.
  view_->m_bActive = 0;
  view_->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
  EXPECT_TRUE(view_->m_selection.empty());
}

TEST_F(ChartTest, PrintRectangleIsMeasuredFromTheTopLeftCorner) {
  struct Case {
    CSize page;
    CRect expect;  // document coordinates, y upwards
  };
  // The origin is the middle of the page, so half its size is taken off: 850 by 1100 gives left
  // 106 - 425 = -319, top 550 - 162 = 388, right 319 and bottom 388 - 425 = -37. The height is
  // half the page's width on both pages. The second page, slightly smaller, pins the rounding: an
  // eighth of 846 is 105.75 and counts as 105.
  for (const Case& c : {Case{CSize(850, 1100), CRect(106 - 425, 550 - 162, 106 + 638 - 425, 550 - 162 - 425)},
                        Case{CSize(846, 1098), CRect(105 - 423, 549 - 162, 105 + 635 - 423, 549 - 162 - 423)}}) {
    EXPECT_EQ(CReprOleObj::PrintRect(c.page), c.expect);
  }
}

}  // namespace
