// The traffic and recommendation sheets of the domain view under the null
// host, in the real main frame with the domain view shown, its topology
// engine holding domain port rows made here and the device store naming the
// switch and a hub: the panes made on demand and set up, the traffic cells
// by status, the lower triangle left empty, a 128-port block in a new copy
// with 129 columns, the recommendation texts (hub slots, units,
// attachments), the sort by priority, a second rendering over the first,
// a device connection that cannot be locked, and the domain document's
// fills at phases 4 and 6 with the commands they enable, also when memory
// runs out; Save Traffic and Save Recommendation written to real files.
#include "korvel/trafview.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korvel/lbmblk.h"
#include "korvel/lbmext.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
#include "platform/afx/splitter.h"
#include "platform/win/menu.h"
#include "tests/korvel/framejob.h"
#include "tests/korvel/traftest.h"

namespace {

using korveltest::Result;
using namespace traftest;

// The manager's side as the analysis sees it: phase 8 goes to the domain
// document as the frame's phase callback hands it on.
class NoHost : public ILbmHost {
 public:
  BOOL PumpMessages(DWORD) override { return 1; }
  void LbmBox(UINT) override {}
  void EnterPhase(WORD phase) override {
    if (doc) doc->PhaseChanged(phase);
  }
  CVlanViewDoc* doc = nullptr;
  WORD Phase() const override { return 2; }
  float Threshold() const override { return 1.0f; }
};

class TrafViewTest : public korveltest::FrameJobFixture {
 protected:
  void SetUp() override {
    FrameJobFixture::SetUp();
    AddDevice("127.0.0.21", "hub-east", "public", "private");
  }
  void TearDown() override {
    win::SetGlobalMemoryLimit(0);
    if (frame_) {
      KorvelApp()->m_pLbmAnalysis = nullptr;
      delete analysis_;
      analysis_ = nullptr;
      frame_->DestroyWindow();
      win::PumpMessages();
      app_->m_pMainWnd = nullptr;
      MSG msg;
      while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
      }
      setkav::FreeResult(app_->m_hConfigResult);
      app_->m_hConfigResult = HGLOBAL{};
    }
    win::SetModuleMissing(kKelpieModule, false);
    FrameJobFixture::TearDown();
  }
  // The frame started and showing the domain view, with a domain document
  // and an engine of `ports` ports (traftest::GiveRows).
  void Start(WORD ports) {
    Script({1}, [] { return Result({{"engineering", 12}}); });
    app_->EnableVBX();
    frame_ = MakeFrame();
    ASSERT_NE(frame_, nullptr);
    win::AdvanceClock(500);
    NoAgent();
    frame_->StartFrame();
    win::SetModuleMissing(kKelpieModule, false);
    ASSERT_EQ(frame_->ShowView(1), 1);
    frame_->ShowDomainPanes(IDP_DOMAINGRAPH);
    auto* doc = new CVlanViewDoc("engineering", &app_->m_addr);
    korvel::Docs().domain = doc;
    doc_ = doc;
    auto* engine = new CVlanTopoEng;
    GiveRows(*engine, ports);
    frame_->m_pTopoEng = engine;
    win::TheNullHost().Reset();
  }
  CTrafView* Traffic() { return dynamic_cast<CTrafView*>(frame_->GetPaneView(1, IDP_TRAFFIC)); }
  CRecommendView* Recommend() { return dynamic_cast<CRecommendView*>(frame_->GetPaneView(1, IDP_RECOMMEND)); }
  static std::string Cell(CSSForm* v, LONG row, LONG col) {
    char buf[256];
    return v->m_pSheet->GetCellText(row, col, buf, sizeof buf);
  }
  static LONG Rows(CSSForm* v) { return v->m_pSheet->Adapter().MaxRows().GetNum(); }
  static LONG Cols(CSSForm* v) { return v->m_pSheet->Adapter().MaxCols().GetNum(); }
  static std::string Caption(CWnd* w) {
    CString t;
    w->GetWindowText(t);
    return static_cast<const char*>(t);
  }
  int Fill(CTrafView* v, const BalInfo& b, UINT title) {
    win::GlobalLockGuard g(b.block);
    return v->FillTraffic(g.data(), title);
  }
  // The states of the domain menu's commands: 'e' enabled, 'c' checked, 'd' disabled.
  std::map<UINT, char> States() {
    std::map<UINT, char> out;
    const HMENU bar = ::GetMenu(frame_->GetSafeHwnd());
    for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
      const HMENU popup = ::GetSubMenu(bar, i);
      frame_->SendMessage(WM_INITMENUPOPUP, static_cast<WPARAM>(popup.raw()), MAKELPARAM(i, 0));
      for (int j = 0; j < ::GetMenuItemCount(popup); ++j) {
        const UINT id = ::GetMenuItemID(popup, j);
        const UINT state = ::GetMenuState(popup, static_cast<UINT>(j), MF_BYPOSITION);
        out[id] = (state & MF_GRAYED) ? 'd' : (state & MF_CHECKED) ? 'c' : 'e';
      }
    }
    return out;
  }
  std::string StatesOf(std::initializer_list<UINT> ids) {
    const std::map<UINT, char> s = States();
    std::string out;
    for (UINT id : ids) out += s.count(id) ? s.at(id) : '-';
    return out;
  }
  void StartAnalysis() {
    host_.doc = doc_;
    analysis_ = new CLbmAnalysis(*frame_->m_pTopoEng, frame_->m_pTopoEng->PortCount(), host_);
    ASSERT_TRUE(analysis_->bReady());
    KorvelApp()->m_pLbmAnalysis = analysis_;
  }

  CMainFrame* frame_ = nullptr;
  CVlanViewDoc* doc_ = nullptr;
  NoHost host_;
  CLbmAnalysis* analysis_ = nullptr;
};

// The panes are made when first asked for, set up and not shown: the
// traffic sheet with a column a port of the engine and the pre-traffic
// title, the recommendation sheet with its seven headers.
TEST_F(TrafViewTest, PanesAreMadeOnDemandSetUpAndNotShown) {
  ASSERT_NO_FATAL_FAILURE(Start(4));
  CSplitterWnd* sp = frame_->m_views[1].splitter;
  CWnd* graph = sp->GetPane(0, 0);
  CWnd* list = sp->GetPane(1, 0);
  CTrafView* t = Traffic();
  CRecommendView* r = Recommend();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Traffic(), t) << "made once";
  EXPECT_EQ(sp->GetPane(0, 0), graph);
  EXPECT_EQ(sp->GetPane(1, 0), list);
  EXPECT_FALSE(::GetWindowLong(t->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(::GetWindowLong(r->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);

  EXPECT_EQ(Cols(t), 5);
  EXPECT_EQ(Rows(t), 5);
  EXPECT_EQ(Cell(t, 1, 2), "Port1");
  EXPECT_EQ(Cell(t, 1, 5), "Port4");
  EXPECT_EQ(t->TitleId(), IDS_PRETRAFFIC);
  EXPECT_EQ(Caption(t), "Pre-Traffic Between Segments");
  EXPECT_EQ(t->m_pSheet->Flags(), TV_TRAFFIC_OPTIONS);

  EXPECT_EQ(Cols(r), 7);
  EXPECT_EQ(Rows(r), 2);
  const char* headers[] = {"Priority",      "Move Device", "From Hub", "Connecting To Switch Port",
                           "To Hub", "Connecting To Switch Port", "# Stations"};
  for (LONG c = 1; c <= 7; ++c) EXPECT_EQ(Cell(r, 1, c), headers[c - 1]) << c;
  EXPECT_EQ(Caption(r), "Recommendation");

  // Traffic over recommendation, then back to port statistics.
  frame_->ShowDomainPanes(IDP_RECOMMEND);
  EXPECT_EQ(sp->GetPane(0, 0), t);
  EXPECT_EQ(sp->GetPane(1, 0), r);
  EXPECT_EQ(frame_->m_nDomainPane, IDP_RECOMMEND);
  frame_->ShowDomainPanes(IDP_TRAFFIC);
  EXPECT_EQ(sp->GetPane(0, 0), t);
  EXPECT_EQ(sp->GetPane(1, 0), list);
  frame_->BackToPortStatistics();
  EXPECT_EQ(sp->GetPane(0, 0), graph);
  for (const PANEENTRY& p : frame_->m_panes[1])
    if (p.onDemand) {
      EXPECT_EQ(p.view, nullptr) << p.wId << ": taken out of the panes, destroyed";
    }
}

// Each cell of the upper triangle and the diagonal by its status; the
// cells below stay empty; labels along row 1 and down column 1. A block of
// 128 ports then takes a new copy and shows all 129 columns.
TEST_F(TrafViewTest, TrafficCellsByStatusAndA128PortBlock) {
  ASSERT_NO_FATAL_FAILURE(Start(4));
  CTrafView* t = Traffic();
  ASSERT_NE(t, nullptr);
  BalInfo b(4);
  const struct {
    WORD a, b;
    BYTE code;
    float value;
    const char* want;
  } cells[] = {
      {0, 0, lbmblk::kComputed, 2.25f, "2.2500%"},     {0, 1, lbmblk::kLowerBound, 2.25f, ">2.2500%"},
      {0, 2, lbmblk::kUnconnected, 0.0f, "Unconnected"}, {0, 3, lbmblk::kNotAvailable, 0.0f, "N/A"},
      {1, 1, 7, 1.0f, "N/A"},                           {1, 2, lbmblk::kComputed, 0.0f, "0.0000%"},
      {1, 3, lbmblk::kComputed, 12.5f, "12.5000%"},     {2, 2, lbmblk::kLowerBound, 0.00004f, ">0.0000%"},
      {2, 3, lbmblk::kComputed, 99.99995f, "99.9999%"}, {3, 3, lbmblk::kComputed, 0.0001f, "0.0001%"},
  };
  for (const auto& c : cells) b.Set(c.a, c.b, c.code, c.value);
  ASSERT_EQ(Fill(t, b, IDS_POSTTRAFFIC), 1);
  EXPECT_EQ(Caption(t), "Post-Traffic Between Segments");
  EXPECT_EQ(Rows(t), 5);
  EXPECT_EQ(Cols(t), 5);
  EXPECT_EQ(Cell(t, 1, 1), "Port to Port");
  const char* labels[] = {"127.000.000.011 S01 P01", "127.000.000.011 S01 P02", "127.000.000.011 S01 P03",
                          "127.000.000.014 S02 P07"};
  for (LONG i = 0; i < 4; ++i) {
    EXPECT_EQ(Cell(t, 1, i + 2), labels[i]) << i;
    EXPECT_EQ(Cell(t, i + 2, 1), labels[i]) << i;
  }
  for (const auto& c : cells) EXPECT_EQ(Cell(t, c.a + 2, c.b + 2), c.want) << c.a << "," << c.b;
  for (LONG r = 1; r < 4; ++r)
    for (LONG i = 0; i < r; ++i) EXPECT_EQ(Cell(t, r + 2, i + 2), "") << "below the diagonal " << r << "," << i;
  EXPECT_EQ(t->CopyCapacity(), 4);

  // 128 ports (the engine knows 4: the other labels stay empty).
  BalInfo big(128);
  big.Set(127, 127, lbmblk::kComputed, 3.5f);
  big.Set(0, 127, lbmblk::kLowerBound, 1.0f);
  ASSERT_EQ(Fill(t, big, IDS_PRETRAFFIC), 1);
  EXPECT_EQ(t->CopyCapacity(), 128) << "a new copy";
  EXPECT_EQ(Rows(t), 129);
  EXPECT_EQ(Cols(t), 129);
  EXPECT_EQ(Cell(t, 129, 129), "3.5000%");
  EXPECT_EQ(Cell(t, 2, 129), ">1.0000%");
  EXPECT_EQ(Cell(t, 129, 2), "");
  EXPECT_EQ(Cell(t, 2, 2), "0.0000%");
  EXPECT_EQ(Cell(t, 1, 5), labels[3]);
  EXPECT_EQ(Caption(t), "Pre-Traffic Between Segments");

  // Back to 4: the copy is kept.
  ASSERT_EQ(Fill(t, b, IDS_POSTTRAFFIC), 1);
  EXPECT_EQ(t->CopyCapacity(), 128);
  EXPECT_EQ(Cols(t), 5);
  EXPECT_EQ(Cell(t, 3, 5), "12.5000%");
}

// A domain of 128 ports: the sheet is set up with 129 columns and the last
// port is labelled in both places.
TEST_F(TrafViewTest, A128PortDomainShowsItsLastPort) {
  ASSERT_NO_FATAL_FAILURE(Start(128));
  CTrafView* t = Traffic();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Cols(t), 129);
  EXPECT_EQ(Cell(t, 1, 129), "Port128");
  BalInfo b(128);
  b.Set(126, 127, lbmblk::kComputed, 0.5f);
  ASSERT_EQ(Fill(t, b, IDS_PRETRAFFIC), 1);
  EXPECT_EQ(Cell(t, 1, 129), "127.000.000.014 S02 P07");
  EXPECT_EQ(Cell(t, 129, 1), "127.000.000.014 S02 P07");
  EXPECT_EQ(Cell(t, 1, 128), "127.000.000.011 S01 P127");
  EXPECT_EQ(Cell(t, 128, 129), "0.5000%");
  EXPECT_EQ(Cell(t, 129, 128), "");
}

// The recommendation texts, one row per case, sorted by priority.
TEST_F(TrafViewTest, RecommendationRowsTextsAndOrder) {
  ASSERT_NO_FATAL_FAILURE(Start(4));
  CRecommendView* r = Recommend();
  ASSERT_NE(r, nullptr);
  const std::vector<Move> moves = {
      // hub port known, units 16: unit 2, slot 3; attachment a backplane segment
      {1, "127.0.0.21", 35, 5, 16, 4, 0, 1, "127.0.0.21", 3, 400},
      // a local segment, no units
      {2, "127.0.0.21", 2, 11, 0, 2, 1, 3, "127.0.0.21", -2, 30},
      // slot 0: the hub is unknown; no segment
      {3, "127.0.0.21", 0, 4, 0, 9, 3, 0, "127.0.0.22", -32768, 1000},
      // no hub address; attachment 0 and no agent for the new segment
      {4, "", 3, 4, 0, 9, 2, 1, "", 0, 1},
  };
  const HGLOBAL rows = MoveRows(moves);
  ASSERT_EQ(r->FillRecommend(static_cast<WORD>(moves.size()), rows), 1);
  vFreeBlock(rows);
  EXPECT_EQ(r->CopyCapacity(), 5) << "the count and one row";
  ASSERT_EQ(r->RenderRecommend(), 1);
  EXPECT_EQ(Rows(r), 5);
  const std::vector<std::vector<std::string>> want = {
      {"1000", "", "(Unknown)", "127.0.0.14, S02 P07", "127.0.0.22", "sw24-lab, S01 P01", "1"},
      {"400", "", "hub-east, U02:S03 P05", "sw24-lab, S01 P01", "hub-east, Bkpl 3", "sw24-lab, S01 P02", "4"},
      {"30", "", "hub-east, S02 P11", "sw24-lab, S01 P02", "hub-east, Local 2", "127.0.0.14, S02 P07", "2"},
      {"1", "", "(Unknown)", "sw24-lab, S01 P03", "(Unknown), null", "sw24-lab, S01 P02", "1"},
  };
  for (LONG row = 0; row < 4; ++row)
    for (LONG col = 0; col < 7; ++col)
      EXPECT_EQ(Cell(r, row + 2, col + 1), want[row][col]) << "row " << row << " column " << col + 1;
}

// A second rendering writes every cell: a station without a name leaves no
// name of the first run behind; fewer rows shrink the sheet. A device
// connection that cannot be locked leaves the sheet as it was.
TEST_F(TrafViewTest, ASecondRenderingWritesEveryCellAndARefusedNamerChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(4));
  {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Mac m{0x02, 0x32, 0x47, 0x00, 0x00, 0x01};
    ASSERT_EQ(db.SetNode({m, "printer-1"}), PL_OK);
  }
  CRecommendView* r = Recommend();
  ASSERT_NE(r, nullptr);
  HGLOBAL first = MoveRows({{1, "127.0.0.21", 1, 5, 0, 3, 0, 1, "127.0.0.21", 3, 400},
                        {2, "127.0.0.21", 1, 6, 0, 1, 0, 1, "127.0.0.21", 3, 10}});
  ASSERT_EQ(r->FillRecommend(2, first), 1);
  vFreeBlock(first);
  ASSERT_EQ(r->RenderRecommend(), 1);
  EXPECT_EQ(Cell(r, 2, 2), "printer-1");
  EXPECT_EQ(Cell(r, 2, 7), "3");

  HGLOBAL second = MoveRows({{9, "", 0, 0, 0, 0, 1, 0, "127.0.0.21", -32768, 900}});
  ASSERT_EQ(r->FillRecommend(1, second), 1);
  vFreeBlock(second);
  EXPECT_EQ(r->CopyCapacity(), 3) << "kept";
  ASSERT_EQ(r->RenderRecommend(), 1);
  EXPECT_EQ(Rows(r), 2);
  const char* want[] = {"900", "", "(Unknown)", "sw24-lab, S01 P02", "hub-east", "sw24-lab, S01 P01", "1"};
  for (LONG c = 1; c <= 7; ++c) EXPECT_EQ(Cell(r, 2, c), want[c - 1]) << c;

  // The connection refused: the sheet stays.
  HGLOBAL third = MoveRows({{1, "127.0.0.21", 1, 5, 0, 3, 0, 1, "127.0.0.21", 3, 50},
                        {2, "127.0.0.21", 1, 6, 0, 1, 0, 1, "127.0.0.21", 3, 60}});
  ASSERT_EQ(r->FillRecommend(2, third), 1);
  vFreeBlock(third);
  const DWORD db = frame_->m_dwDevDb;
  frame_->m_dwDevDb = 0x7777;
  EXPECT_EQ(r->RenderRecommend(), 0);
  frame_->m_dwDevDb = db;
  EXPECT_EQ(Rows(r), 2);
  EXPECT_EQ(Cell(r, 2, 1), "900");

  // No memory for a larger copy: the fill answers 0 and keeps its copy.
  const std::vector<Move> five(5, Move{1, "127.0.0.21", 1, 5, 0, 3, 0, 1, "127.0.0.21", 3, 70});
  const HGLOBAL many = MoveRows(five);
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse());
  EXPECT_EQ(r->FillRecommend(5, many), 0);
  win::SetGlobalMemoryLimit(0);
  vFreeBlock(many);
  EXPECT_EQ(r->CopyCapacity(), 3);
  EXPECT_EQ(r->RowCount(), 2);
}

// The domain document fills the sheets at phases 4 and 6; the commands
// follow: Print and Save Traffic and Traffic Between Segments once the
// traffic is filled, the recommendation's once it is, which then shows
// traffic over recommendation and disables Traffic Between Segments. A
// fill that runs out of memory keeps the sheet and enables nothing.
TEST_F(TrafViewTest, PhaseFillsEnableTheirCommands) {
  ASSERT_NO_FATAL_FAILURE(Start(4));
  ASSERT_NO_FATAL_FAILURE(StartAnalysis());
  const auto ids = {ID_FILE_PRINTTRAFFIC, ID_FILE_SAVETRAFFIC, ID_FILE_PRINTRECOMMEND, ID_FILE_SAVERECOMMEND,
                    ID_STAT_TRAFFIC,      ID_STAT_RECOMMEND};
  EXPECT_EQ(StatesOf(ids), "dddddd");

  // Out of memory: the traffic view's copy cannot be made.
  CTrafView* t = Traffic();
  ASSERT_NE(t, nullptr);
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse());
  doc_->PhaseChanged(4);
  win::SetGlobalMemoryLimit(0);
  EXPECT_EQ(doc_->m_wTrafficFilled, 0);
  EXPECT_EQ(Cell(t, 1, 2), "Port1") << "the sheet as it was";
  EXPECT_EQ(StatesOf(ids), "dddddd");

  {
    win::GlobalLockGuard info(analysis_->hBalInfo());
    win::GlobalLockGuard s(HGLOBAL{static_cast<WORD>(le::get(info.data(), lbmblk::hStatus))});
    win::GlobalLockGuard f(HGLOBAL{static_cast<WORD>(le::get(info.data(), lbmblk::hTraffic))});
    s.data()[1] = lbmblk::kLowerBound;
    le::wrf32(f.data(), 4, 2.25f);
  }
  doc_->PhaseChanged(4);
  EXPECT_EQ(doc_->m_wTrafficFilled, 1);
  EXPECT_EQ(doc_->m_wPreShown, 1);
  EXPECT_EQ(Cell(t, 2, 3), ">2.2500%");
  EXPECT_EQ(doc_->m_strStatus, "Analyzing - Traffic Matrix Available");
  EXPECT_EQ(StatesOf(ids), "eedded");
  frame_->SendMessage(WM_COMMAND, ID_STAT_TRAFFIC);
  EXPECT_EQ(frame_->m_nDomainPane, IDP_TRAFFIC);
  EXPECT_EQ(frame_->m_views[1].splitter->GetPane(0, 0), t);
  EXPECT_TRUE(::GetWindowLong(t->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(StatesOf(ids), "eedddd") << "showing it already";

  doc_->PhaseChanged(6);
  EXPECT_EQ(doc_->m_wRecommendFilled, 1);
  EXPECT_EQ(doc_->m_strStatus, "Recommendation Available");
  EXPECT_EQ(frame_->m_nDomainPane, IDP_RECOMMEND);
  CSplitterWnd* sp = frame_->m_views[1].splitter;
  EXPECT_EQ(sp->GetPane(0, 0), t);
  EXPECT_EQ(sp->GetPane(1, 0), Recommend());
  EXPECT_EQ(Rows(Recommend()), 1) << "no rows";
  EXPECT_EQ(StatesOf(ids), "eeeedd");

  // In another view the sheets' commands are off; back in the domain view
  // the recommendation is shown again.
  ASSERT_EQ(frame_->ShowView(2), 1);
  EXPECT_EQ(StatesOf({ID_FILE_PRINTTRAFFIC, ID_STAT_RECOMMEND}), "--");
  frame_->SendMessage(WM_COMMAND, ID_VIEW_DOMAIN);
  ASSERT_EQ(frame_->m_wCurrentView, 1);
  EXPECT_EQ(sp->GetPane(0, 0), t);
  EXPECT_EQ(sp->GetPane(1, 0), Recommend());
  frame_->SendMessage(WM_COMMAND, ID_STAT_DOMAINPORTS);
  EXPECT_EQ(StatesOf(ids), "eeeede") << "Traffic Between Segments off once there is a recommendation";
  frame_->SendMessage(WM_COMMAND, ID_STAT_RECOMMEND);
  EXPECT_EQ(sp->GetPane(1, 0), Recommend());
}

// Pre- and Post-Traffic Between Segments fill the traffic sheet from the
// manager's snapshots, each once it exists, with the check on the one
// shown; the end of balancing (phase 8) shows the post-traffic.
TEST_F(TrafViewTest, SnapshotsFillTheTrafficSheetByTheirCommands) {
  ASSERT_NO_FATAL_FAILURE(Start(4));
  ASSERT_NO_FATAL_FAILURE(StartAnalysis());
  const auto ids = {ID_STAT_PRETRAFFIC, ID_STAT_POSTTRAFFIC};
  EXPECT_EQ(StatesOf(ids), "dd");
  {
    win::GlobalLockGuard info(analysis_->hBalInfo());
    win::GlobalLockGuard st(HGLOBAL{static_cast<WORD>(le::get(info.data(), lbmblk::hStatus))});
    win::GlobalLockGuard f(HGLOBAL{static_cast<WORD>(le::get(info.data(), lbmblk::hTraffic))});
    st.data()[1] = lbmblk::kComputed;
    le::wrf32(f.data(), 4, 7.5f);
  }
  doc_->PhaseChanged(4);
  ASSERT_EQ(doc_->m_wTrafficFilled, 1);
  CTrafView* t = Traffic();
  ASSERT_TRUE(analysis_->SnapshotPreTraffic());
  EXPECT_EQ(StatesOf(ids), "cd") << "the pre-traffic shown, no post-traffic yet";

  // Before balancing there is no post-traffic: nothing changes.
  frame_->SendMessage(WM_COMMAND, ID_STAT_POSTTRAFFIC);
  EXPECT_EQ(doc_->m_wPreShown, 1);
  EXPECT_EQ(t->TitleId(), IDS_PRETRAFFIC);

  // The live block moves on; Pre-Traffic shows the snapshot.
  {
    win::GlobalLockGuard info(analysis_->hBalInfo());
    win::GlobalLockGuard f(HGLOBAL{static_cast<WORD>(le::get(info.data(), lbmblk::hTraffic))});
    le::wrf32(f.data(), 4, 1.0f);
  }
  frame_->SendMessage(WM_COMMAND, ID_STAT_PRETRAFFIC);
  EXPECT_EQ(Cell(t, 2, 3), "7.5000%");
  EXPECT_EQ(Caption(t), "Pre-Traffic Between Segments");

  analysis_->Balance();  // ends with phase 8
  ASSERT_NE(analysis_->hPostTraffic(), HGLOBAL{});
  EXPECT_EQ(doc_->m_wPreShown, 0);
  EXPECT_EQ(t->TitleId(), IDS_POSTTRAFFIC);
  EXPECT_EQ(Caption(t), "Post-Traffic Between Segments");
  EXPECT_EQ(doc_->m_strStatus, "Analyzing - Traffic Matrix Available");
  EXPECT_EQ(StatesOf(ids), "ec");
  frame_->SendMessage(WM_COMMAND, ID_STAT_PRETRAFFIC);
  EXPECT_EQ(Caption(t), "Pre-Traffic Between Segments");
  EXPECT_EQ(StatesOf(ids), "ce");
}

// Save Traffic and Save Recommendation write the sheet as a .TAB file:
// company, date and time, the title, then the rows.
TEST_F(TrafViewTest, SaveWritesTheSheetUnderItsTitle) {
  ASSERT_NO_FATAL_FAILURE(Start(2));
  suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" + std::to_string(silent_.port()) + "\n[Registration]\nCompany Name=Corvan Networks\n");
  ASSERT_NO_FATAL_FAILURE(StartAnalysis());
  CTrafView* t = Traffic();
  ASSERT_NE(t, nullptr);
  BalInfo b(2);
  b.Set(0, 0, lbmblk::kComputed, 5.0f);
  b.Set(0, 1, lbmblk::kComputed, 1.0f);
  b.Set(1, 1, lbmblk::kLowerBound, 5.0f);
  ASSERT_EQ(Fill(t, b, IDS_POSTTRAFFIC), 1);
  doc_->m_wTrafficFilled = 1;
  const std::string file = suite_.dir() + "/traffic.tab";
  win::TheNullHost().QueueFileAnswer(file);
  frame_->SendMessage(WM_COMMAND, ID_FILE_SAVETRAFFIC);
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::vector<std::string> lines;
  std::string text = all.str(), line;
  for (std::size_t at = 0; (at = text.find("\r\n")) != std::string::npos; text.erase(0, at + 2))
    lines.push_back(text.substr(0, at));
  EXPECT_EQ(text, "") << "every line ends in CR LF";
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Corvan Networks");
  EXPECT_EQ(lines[1].rfind("Date: ", 0), 0u);
  EXPECT_NE(lines[1].find(", Time: "), std::string::npos);
  EXPECT_EQ(lines[2], "Post-Traffic Between Segments");
  EXPECT_EQ(lines[3], "Port to Port\t127.000.000.011 S01 P01\t127.000.000.014 S02 P07");
  EXPECT_EQ(lines[4], "127.000.000.011 S01 P01\t5.0000%\t1.0000%");
  EXPECT_EQ(lines[5], "127.000.000.014 S02 P07\t\t>5.0000%");
}

}  // namespace
