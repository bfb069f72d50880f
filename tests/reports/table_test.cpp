// The statistics table under the null host: the table as one matrix of
// headers, flags, texts and alignment in Acc and Delta mode; sampling of
// long collections; dates; the click rules; the chart data builders; and
// the predefined and user groups through the frame's group list.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "platform/afx/cmdui.h"

#include "platform/charts/chartdata.h"
#include "platform/win/controls.h"
#include "platform/win/input.h"
#include "reports/repini.h"
#include "tests/reports/table_fixture.h"

namespace {

using namespace tabletest;
using namespace reports;

class TableTest : public TableFixture {
 protected:
  // reports on a one-sample collection of the store, its table refilled
  // from the given block (the table then shows that block; the frame keeps
  // its own).
  CListView* Fill(HGLOBAL block) {
    if (!app_) {
      const DWORD id = Define({trawltest::Stat("In", {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, trawl::Syntax::kCounter, 1)});
      AddSample(id, kT2024, {1});
      EXPECT_NE(Start(id), nullptr);
    }
    CListView* t = Table();
    t->ClearTable();
    t->FillTable(block);
    return t;
  }
  void TearDown() override {
    for (HGLOBAL h : made_) vFreeMem(h, __FILE__, __LINE__);
    TableFixture::TearDown();
  }
  HGLOBAL Keep(HGLOBAL h) {
    made_.push_back(h);
    return h;
  }
  std::vector<HGLOBAL> made_;
};

// Kinds 0, 4, 8 and 3, counters and single columns, group 0 (grey, always
// shown) and groups 1 and 2, a negative and a not-a-number difference.
TEST_F(TableTest, TheTableAsOneMatrixInAccAndDeltaMode) {
  const std::vector<StatDef> stats = {
      {"Descr", 0, 0, false},   {"Up Time", 8, 0, false}, {"In Octets", 0, 1, true}, {"Errors", 0, 0, true},
      {"Speed", 4, 2, false},   {"Load", 8, 1, true},     {"Odd", 3, 1, false},
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CListView* t = Fill(Keep(MakeBlock(stats, {kT2024, kT2024 + 60, kT2024 + 120},
                                     {{1, 10, 100, 5, 1000, 0.5f, 7},
                                      {1, 70, 150, 3, 1000, 0.75f, 7},
                                      {1, 130, nan, 9, 900, 2.0f, 7}})));
  struct ColRow {
    const char* header;
    DWORD flags;
    BYTE align;
    COLORREF text;
    std::vector<std::string> cells;
  };
  const DWORD g1 = COL_INGROUP | GroupBit(1);
  const ColRow want[] = {
      {"TimeStamp", COL_ALWAYS | COL_TEXT, 0, kGreyText, {"06/05/24 12:00:00", "06/05/24 12:01:00", "06/05/24 12:02:00"}},
      {"In Octets (Acc)", COL_ACC | g1 | COL_NUMERIC | COL_DEFCHART | COL_CHARTSEL, 1, 0, {"100", "150", "nan"}},
      {"In Octets (Delta)", COL_DELTA | g1 | COL_NUMERIC | COL_DEFCHART, 1, 0, {"0", "50", "0"}},
      {"Errors (Acc)", COL_ACC | COL_ALWAYS | COL_NUMERIC, 1, kGreyText, {"5", "3", "9"}},
      {"Errors (Delta)", COL_DELTA | COL_ALWAYS | COL_NUMERIC, 1, kGreyText, {"0", "0", "6"}},
      {"Speed", GroupBit(2) | COL_NUMERIC, 1, 0, {"1000", "1000", "900"}},  // not the shown group
      {"Load (Acc)", COL_ACC | g1 | COL_NUMERIC | COL_DEFCHART, 1, 0, {"0.5000", "0.7500", "2.0000"}},
      {"Load (Delta)", COL_DELTA | g1 | COL_NUMERIC | COL_DEFCHART, 1, 0, {"0.0000", "0.2500", "1.2500"}},
      {"Odd", g1 | COL_TEXT, 0, 0, {"", "", ""}},
  };
  ASSERT_EQ(Sheet().maxCols(), static_cast<LONG>(std::size(want)));
  ASSERT_EQ(t->m_nRows, 3);
  for (LONG c = 1; c <= Sheet().maxCols(); ++c) {
    const ColRow& w = want[c - 1];
    SCOPED_TRACE(w.header);
    EXPECT_EQ(Cell(c, 0), w.header);
    EXPECT_EQ(t->Flags(c), w.flags);
    EXPECT_EQ(Sheet().StyleAt(c, 0).fontFlags & vbx::kFontBold, vbx::kFontBold);
    EXPECT_EQ(Sheet().StyleAt(c, 0).foreColor, w.text);
    for (LONG r = 1; r <= 3; ++r) {
      EXPECT_EQ(Cell(c, r), w.cells[r - 1]) << "row " << r;
      EXPECT_EQ(Sheet().StyleAt(c, r).hAlign, w.align);
      EXPECT_EQ(Sheet().StyleAt(c, r).lock, 1);
    }
  }
  // Predefined group 1 after a fill, in Acc mode; then Delta mode.
  auto hidden = [&] {
    std::vector<bool> out;
    for (LONG c = 1; c <= Sheet().maxCols(); ++c) out.push_back(Sheet().ColHidden(c));
    return out;
  };
  EXPECT_EQ(hidden(), (std::vector<bool>{false, false, true, false, true, true, false, true, false}));
  t->SetValueMode(kShowDelta);
  EXPECT_EQ(hidden(), (std::vector<bool>{false, true, false, true, false, true, true, false, false}))
      << "a grey counter shows its Delta column in Delta mode";
  t->SetValueMode(99);
  EXPECT_EQ(t->m_bAbsolute, 0) << "another mode keeps it";
  t->SelectGroup({}, 2);
  t->SetValueMode(kShowAbsolute);
  EXPECT_EQ(hidden(), (std::vector<bool>{false, true, true, false, true, false, true, true, true}));
  // The default line-chart column is the first of group 1, in the selected look.
  EXPECT_EQ(t->m_nChartCols, 1);
  EXPECT_EQ(Sheet().StyleAt(2, 1).backColor, kSelectedBack);
  EXPECT_EQ(Sheet().StyleAt(2, 1).foreColor, 0xFFFFFFu);
}

// A counter of the store past 2^24 and past 2^32 (after a reset the wrap
// rule counts as a wrap), in built rows and in a live row: each Delta cell
// is the raw step, the Acc cell the float of the accumulated value.
TEST_F(TableTest, DeltaCellsAreTheRawStepsOfTheStoreInBuiltAndLiveRows) {
  const DWORD id =
      Define({trawltest::Stat("In Octets", {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, trawl::Syntax::kCounter, 1)});
  const DWORD raws[] = {1000, 170001000u, 170182206u, 50, 150};
  for (DWORD n = 0; n < std::size(raws); ++n) AddSample(id, kT2024 + 60 * n, {raws[n]});
  ASSERT_NE(Start(id), nullptr);
  const std::vector<std::string> deltas = {"0", "170000000", "181206", "4124785140", "100"};
  for (LONG r = 1; r <= 5; ++r) EXPECT_EQ(Cell(3, r), deltas[r - 1]) << "row " << r;
  EXPECT_EQ(Cell(2, 3), "170181200") << "the float of 170181206";
  // The first live block is the whole collection; the next one a live row.
  AddSample(id, kT2024 + 300, {250});
  Notify(id);
  AddSample(id, kT2024 + 360, {350});
  Notify(id);
  ASSERT_EQ(Table()->m_nRows, 7);
  EXPECT_EQ(Cell(3, 6), "100");
  EXPECT_EQ(Cell(3, 7), "100") << "a live row";
}

// Stores edited by hand: a collection of 40 statistics shows the 30 the
// block carries besides Up Time; a sample count past the rows shows the
// rows there are.
TEST_F(TableTest, StoresThatHoldMoreStatisticsOrFewerRowsThanTheySay) {
  std::vector<trawl::Statistic> stats;
  for (std::uint32_t i = 1; i < 40; ++i)
    stats.push_back(trawltest::Stat(("S" + std::to_string(i)).c_str(), {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, i},
                                    trawl::Syntax::kGauge, 1));
  const DWORD forty = Define(stats, "Forty");
  AddSample(forty, kT2024, std::vector<DWORD>(39, 7));
  ASSERT_NE(Start(forty), nullptr);
  ASSERT_EQ(Sheet().maxCols(), 31) << "the time stamps and 30 statistics";
  EXPECT_EQ(Cell(31, 0), "S30");
  EXPECT_EQ(Cell(31, 1), "7");
  app_->m_pMainWnd->DestroyWindow();
  app_->ExitInstance();
  app_.reset();

  const DWORD counted = Define({stats[0]}, "Counted");
  for (DWORD n = 0; n < 3; ++n) AddSample(counted, kT2024 + 60 * n, {n});
  trawl::Store store;
  ASSERT_EQ(store.Open(trawl::StorePath()), TR_OK);
  const std::string sql = "UPDATE collections SET samples = 130000 WHERE id = " + std::to_string(counted);
  ASSERT_EQ(sqlite3_exec(store.raw(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_NE(Start(counted), nullptr);
  ASSERT_EQ(Table()->m_nRows, 3);
  EXPECT_EQ(Row(3), (std::vector<std::string>{"06/05/24 12:02:00", "2"}));
}

TEST_F(TableTest, LongCollectionsShowEveryStepthSampleFromTheFirst) {
  const std::vector<StatDef> stats = {{"Up Time", 8}, {"Index", 4, 1}};
  struct Case {
    DWORD samples;
    WORD rows;
    DWORD last_shown;  // the sample in the last row
  } cases[] = {{399, 399, 398}, {400, 400, 399}, {401, 400, 399}, {1000, 400, 798}, {100000, 400, 99750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    std::vector<DWORD> times(c.samples);
    std::vector<std::vector<float>> values(c.samples);
    for (DWORD i = 0; i < c.samples; ++i) {
      times[i] = kT2024 + i;
      values[i] = {0, static_cast<float>(i)};
    }
    CListView* t = Fill(Keep(MakeBlock(stats, times, values)));
    EXPECT_EQ(t->m_nRows, c.rows);
    EXPECT_EQ(Sheet().maxRows(), c.rows);
    EXPECT_EQ(Cell(2, 1), "0");
    EXPECT_EQ(Cell(2, c.rows), std::to_string(c.last_shown));
    const DWORD step = c.samples > 400 ? c.samples / 400 : 1;
    EXPECT_EQ(Cell(2, 2), std::to_string(step));
  }
}

TEST_F(TableTest, DatesOf1999And2000And2024InTheTimeStampAndThePieDate) {
  const std::vector<StatDef> stats = {{"Up Time", 8}, {"In", 0, 1, true}};
  struct Case {
    DWORD time;
    const char* stamp;
  } cases[] = {{946684798, "12/31/99 23:59:58"}, {946684800, "01/01/00 00:00:00"}, {kT2024, "06/05/24 12:00:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    CListView* t = Fill(Keep(MakeBlock(stats, {c.time}, {{0, 3}})));
    EXPECT_EQ(Cell(1, 1), c.stamp);
    t->Click(2, 1, false);
    BYTE chart[chartdata::kSize] = {};
    ASSERT_EQ(t->GetRowChartData(chart), CD_OK);
    EXPECT_EQ(le::get_text(chart, chartdata::kText), std::string(c.stamp, 8));
  }
  EXPECT_EQ(CListView::TimeText(0xFFFFFFFFu), "02/07/06 06:28:15");
}

// Columns 2-4 form one segment, 6-7 another (5 and 8 are in no group).
class ClickTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    const std::vector<StatDef> stats = {{"Up Time", 8}, {"A", 4, 1}, {"B", 4, 1}, {"C", 4, 1}, {"X", 4, 0},
                                        {"D", 4, 1},    {"E", 4, 1}, {"Y", 4, 0}};
    t_ = Fill(Keep(MakeBlock(stats, {kT2024, kT2024 + 1, kT2024 + 2}, {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7},
                                                                       {0, 1, 2, 3, 4, 5, 6, 7}})));
  }
  std::vector<LONG> ChartCols() {
    std::vector<LONG> out;
    for (LONG c = 1; c <= 8; ++c)
      if (t_->Flags(c) & COL_CHARTSEL) out.push_back(c);
    return out;
  }
  std::vector<LONG> RunCols() {
    std::vector<LONG> out;
    for (LONG c = 1; c <= 8; ++c)
      if (t_->Flags(c) & COL_ROWSEL) out.push_back(c);
    return out;
  }
  CListView* t_ = nullptr;
};

TEST_F(ClickTest, HeaderAndCellClicksFollowTheRules) {
  struct Step {
    LONG col, row;
    bool shift;
    std::vector<LONG> chart;
    std::vector<LONG> run;
    LONG selected;
  };
  const Step steps[] = {
      {3, 0, false, {3}, {}, 0},        // a header replaces the default column
      {4, 0, true, {3, 4}, {}, 0},      // Shift extends within the segment
      {6, 0, true, {6}, {}, 0},         // Shift in another segment starts anew
      {6, 0, false, {}, {}, 0},         // the only column clicked again: out
      {5, 0, false, {}, {}, 0},         // a column in no group: nothing
      {1, 2, false, {}, {}, 0},         // the time stamps: nothing
      {3, 2, false, {}, {2, 3, 4}, 2},  // a cell: its segment's run
      {7, 2, false, {}, {6, 7}, 2},     // the same row, another segment: the run moves
      {6, 2, false, {}, {}, 0},         // inside the run: cleared, no row
      {2, 3, false, {}, {2, 3, 4}, 3},
      {4, 1, false, {}, {2, 3, 4}, 1},  // another row moves the run there
      {2, 0, true, {2}, {}, 0},         // a header clears the run
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.col << "," << s.row << (s.shift ? " shift" : ""));
    t_->Click(s.col, s.row, s.shift);
    EXPECT_EQ(ChartCols(), s.chart);
    EXPECT_EQ(RunCols(), s.run);
    EXPECT_EQ(t_->m_lSelRow, s.selected);
    EXPECT_EQ(t_->m_nChartCols, s.chart.size());
  }
  // Looks: the line-chart column's cells selected, a column taken out back
  // to plain with a bold header.
  EXPECT_EQ(Sheet().StyleAt(2, 3).backColor, kSelectedBack);
  EXPECT_EQ(Sheet().StyleAt(3, 1).backColor, kPlainBack);
  EXPECT_EQ(Sheet().StyleAt(3, 1).fontFlags & vbx::kFontBold, 0);
  EXPECT_EQ(Sheet().StyleAt(3, 0).fontFlags & vbx::kFontBold, vbx::kFontBold);
}

TEST_F(ClickTest, TheControlsClickEventReachesTheTableWithShift) {
  vbx::Control* ctl = t_->m_pControl->GetControl();
  ctl->Fire("CLICK", {3, 0});
  EXPECT_EQ(ChartCols(), (std::vector<LONG>{3}));
  win::KeyInput(VK_SHIFT, true);
  win::PumpMessages();
  ctl->Fire("CLICK", {4, 0});
  win::KeyInput(VK_SHIFT, false);
  win::PumpMessages();
  EXPECT_EQ(ChartCols(), (std::vector<LONG>{3, 4}));
  ctl->Fire("CLICK", {6, 2});
  EXPECT_EQ(RunCols(), (std::vector<LONG>{6, 7}));
  // The frame's command states follow.
  CTestCmdUI line, pie;
  line.m_nID = reports::ID_GRAPH_LINE;
  pie.m_nID = reports::ID_GRAPH_PIE;
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  line.DoUpdate(frame, FALSE);
  pie.DoUpdate(frame, FALSE);
  EXPECT_FALSE(line.m_bEnabled);
  EXPECT_TRUE(pie.m_bEnabled);
}

TEST_F(TableTest, RowChartDataIsSortedLargestFirstByBinarySearch) {
  const std::vector<StatDef> stats = {{"Up Time", 8}, {"A", 0, 2, true}, {"B", 0, 2, true}, {"C", 0, 2, true},
                                      {"D", 0, 2, true}};
  CListView* t = Fill(Keep(MakeBlock(stats, {kT2024}, {{0, 5, 9, 9, 1}})));
  BYTE chart[chartdata::kSize] = {};
  EXPECT_EQ(t->GetRowChartData(chart), CD_NOROW);
  t->SelectGroup({}, 2);
  t->Click(4, 1, false);
  ASSERT_EQ(t->GetRowChartData(chart), CD_OK);
  EXPECT_EQ(le::get(chart, chartdata::kKind), chartdata::kKindRow);
  std::vector<std::pair<std::string, float>> items;
  for (DWORD i = 0; i < le::get(chart, chartdata::kCount); ++i)
    items.emplace_back(le::get_text(chart, chartdata::ItemField(i, chartdata::kItemName)),
                       chartdata::GetFloat(chart, chartdata::ItemField(i, chartdata::kItemValue)));
  // The Acc columns of the shown group; an equal value goes in front of
  // the equal item the search meets: C before B.
  const std::vector<std::pair<std::string, float>> want = {
      {"C (Acc)", 9}, {"B (Acc)", 9}, {"A (Acc)", 5}, {"D (Acc)", 1}};
  EXPECT_EQ(items, want);
}

TEST_F(TableTest, RowChartDataInDeltaModeTakesTheDefaultChartAccColumn) {
  const std::vector<StatDef> stats = {{"Up Time", 8}, {"K", 0, 1, true}, {"G", 4, 1}};
  CListView* t = Fill(Keep(MakeBlock(stats, {kT2024, kT2024 + 1}, {{0, 4, 2}, {0, 10, 3}})));
  t->SetValueMode(kShowDelta);
  t->Click(3, 2, false);
  BYTE chart[chartdata::kSize] = {};
  ASSERT_EQ(t->GetRowChartData(chart), CD_OK);
  std::vector<std::string> names;
  for (DWORD i = 0; i < le::get(chart, chartdata::kCount); ++i)
    names.emplace_back(le::get_text(chart, chartdata::ItemField(i, chartdata::kItemName)));
  EXPECT_EQ(names, (std::vector<std::string>{"K (Acc)", "K (Delta)", "G"}));
}

TEST_F(TableTest, LineChartDataOfTwelveColumnsAndItsEdges) {
  std::vector<StatDef> stats = {{"Up Time", 8}};
  std::vector<float> v = {0};
  for (int i = 0; i < 13; ++i) {
    stats.push_back({"S" + std::to_string(i), 4, 1});
    v.push_back(static_cast<float>(i));
  }
  auto free_points = [](BYTE* chart) {
    for (DWORD i = 0; i < chartdata::kMaxItems; ++i)
      if (const DWORD h = le::get(chart, chartdata::ItemField(i, chartdata::kItemPoints)))
        vFreeMem(HGLOBAL{static_cast<WORD>(h)}, __FILE__, __LINE__);
  };
  // Three samples: points of rows 2 and 3, the times of samples 1 and 2.
  CListView* t = Fill(Keep(MakeBlock(stats, {kT2024, kT2024 + 10, kT2024 + 20}, {v, v, v})));
  for (LONG c = 3; c <= 14; ++c) t->Click(c, 0, true);
  EXPECT_EQ(t->m_nChartCols, 13);
  BYTE chart[chartdata::kSize] = {};
  ASSERT_EQ(t->GetLineChartData(chart), CD_OK);
  EXPECT_EQ(le::get(chart, chartdata::kCount), 12u) << "the 12 leftmost";
  EXPECT_EQ(le::get(chart, chartdata::kPointCount), 2u);
  EXPECT_EQ(le::get_text(chart, chartdata::ItemField(11, chartdata::kItemName)), "S11");
  {
    const HGLOBAL h{static_cast<WORD>(le::get(chart, chartdata::ItemField(3, chartdata::kItemPoints)))};
    win::GlobalLockGuard g(h);
    ASSERT_EQ(g.size(), 16u);
    EXPECT_EQ(le::get(g.data(), chartdata::PointField(0, chartdata::kPointTime)), kT2024 + 10);
    EXPECT_EQ(le::get(g.data(), chartdata::PointField(1, chartdata::kPointTime)), kT2024 + 20);
    EXPECT_EQ(chartdata::GetFloat(g.data(), chartdata::PointField(1, chartdata::kPointValue)), 3.0f);
  }
  free_points(chart);

  // The memory limit reached at the third point block.
  std::memset(chart, 0, sizeof chart);
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + 2 * 16 + 8);
  win::TheNullHost().Reset();
  EXPECT_EQ(t->GetLineChartData(chart), CD_NOMEM);
  win::SetGlobalMemoryLimit(0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"REP-001: Unable to assign memory."}));
  EXPECT_EQ(win::TheNullHost().Boxes()[0].type & 0xF0u, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(le::get(chart, chartdata::kCount), 2u) << "the two blocks made stay in the items";
  free_points(chart);

  // No column: 30. One row and no row: no point blocks, handle 0.
  for (std::size_t rows : {1u, 0u}) {
    SCOPED_TRACE(rows);
    std::vector<DWORD> times(rows, kT2024);
    std::vector<std::vector<float>> values(rows, v);
    t = Fill(Keep(MakeBlock(stats, times, values)));
    std::memset(chart, 0, sizeof chart);
    ASSERT_EQ(t->GetLineChartData(chart), CD_OK);
    EXPECT_EQ(le::get(chart, chartdata::kCount), 1u);
    EXPECT_EQ(le::get(chart, chartdata::kPointCount), 0u);
    EXPECT_EQ(le::get(chart, chartdata::ItemField(0, chartdata::kItemPoints)), 0u);
  }
  t->Click(2, 0, false);
  EXPECT_EQ(t->GetLineChartData(chart), CD_NOCOLUMN);
}

// Twelve predefined groups through the frame's group list, and user groups
// from reports.ini matched by the header's beginning.
TEST_F(TableTest, GroupListSelectsPredefinedGroupsByNumberAndUserGroupsByName) {
  std::vector<trawl::Statistic> stats;
  for (int g = 1; g <= 12; ++g)
    stats.push_back(trawltest::Stat(("Port " + std::to_string(g)).c_str(), {1, 3, 6, 1, 2, 1, 2, 2, 1, 10,
                                                                             static_cast<std::uint32_t>(g)},
                                    trawl::Syntax::kGauge, g));
  stats.push_back(trawltest::Stat("Port 1 Errors", {1, 3, 6, 1, 2, 1, 2, 2, 1, 14, 1}, trawl::Syntax::kGauge, 3));
  const DWORD id = Define(stats, "Lab ports");
  AddSample(id, kT2024, std::vector<DWORD>(13, 1));
  std::ofstream(suite_.dir() + "/reports.ini")
      << "[Lab ports]\nMine=Port 1,Port 11,\nUserDefGrpNum=2\nUserDefGrpNames=Mine,Empty,\n";
  CMainFrame* frame = Start(id);
  ASSERT_NE(frame, nullptr);
  const HWND list = frame->GroupList();
  std::vector<std::string> items;
  char text[64];
  for (LRESULT i = 0; i < ::SendMessage(list, CB_GETCOUNT, 0, 0); ++i) {
    ::SendMessage(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  ASSERT_EQ(items.size(), 14u);
  EXPECT_EQ(items[11], "Group 12");
  EXPECT_EQ(items[12], "Mine");
  EXPECT_EQ(::SendMessage(list, CB_GETCURSEL, 0, 0), 0);
  auto in_group = [&] {
    std::vector<std::string> out;
    for (LONG c = 2; c <= Sheet().maxCols(); ++c)
      if (Table()->Flags(c) & COL_INGROUP) out.push_back(Cell(c, 0));
    return out;
  };
  EXPECT_EQ(in_group(), (std::vector<std::string>{"Port 1"}));
  auto choose = [&](int index) {
    ::SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessage(frame->m_hWnd, WM_COMMAND, ID_GROUP_LIST, MAKELPARAM(list.raw(), CBN_SELCHANGE));
  };
  choose(11);
  EXPECT_EQ(in_group(), (std::vector<std::string>{"Port 12"})) << "item 12 is group 12, not group 2";
  choose(12);
  const std::vector<std::string> mine = {"Port 1", "Port 10", "Port 11", "Port 12", "Port 1 Errors"};
  EXPECT_EQ(in_group(), mine) << "a name that begins another's marks it too";
  EXPECT_EQ(Table()->m_bPredefined, 0);
  choose(13);
  EXPECT_EQ(in_group(), mine) << "a group without a key leaves the selection";
  // Visible: the time stamps and the group.
  EXPECT_FALSE(Sheet().ColHidden(1));
  EXPECT_TRUE(Sheet().ColHidden(3));
}

// A user group name of 32 characters or more from a hand-edited file: the
// list's text is cut to its first 31 characters, and that key is read.
TEST_F(TableTest, AUserGroupNameIsTakenAsItsFirst31Characters) {
  std::vector<trawl::Statistic> stats;
  for (std::uint32_t p = 1; p <= 3; ++p)
    stats.push_back(trawltest::Stat(("Port " + std::to_string(p)).c_str(), {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, p},
                                    trawl::Syntax::kGauge, 1));
  const DWORD id = Define(stats, "Lab ports");
  AddSample(id, kT2024, {1, 1, 1});
  const std::string name = "A-group-name-of-forty-characters-written";
  ASSERT_EQ(name.size(), 40u);
  std::ofstream(suite_.dir() + "/reports.ini") << "[Lab ports]\n" << name.substr(0, 31) << "=Port 2,\n=Port 3,\n"
                                               << "UserDefGrpNum=1\nUserDefGrpNames=" << name << ",\n";
  CMainFrame* frame = Start(id);
  ASSERT_NE(frame, nullptr);
  const HWND list = frame->GroupList();
  ASSERT_EQ(::SendMessage(list, CB_GETCOUNT, 0, 0), 2);
  ::SendMessage(list, CB_SETCURSEL, 1, 0);
  ::SendMessage(frame->m_hWnd, WM_COMMAND, ID_GROUP_LIST, MAKELPARAM(list.raw(), CBN_SELCHANGE));
  std::vector<std::string> in_group;
  for (LONG c = 2; c <= Sheet().maxCols(); ++c)
    if (Table()->Flags(c) & COL_INGROUP) in_group.push_back(Cell(c, 0));
  EXPECT_EQ(in_group, (std::vector<std::string>{"Port 2"}));
}

}  // namespace
