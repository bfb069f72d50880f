// The spreadsheet form view, the grid and the two security lists under the
// null host, on real drelmax.ini layout sections: the column layout, one
// row rewritten, a sort done once, repeated sizes, the mark column, the q7
// and q4 row texts, Delete and Undelete on entries and nodes, the sort that
// keeps each row's entry, the node list's caption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drelmax/iniprof.h"
#include "drelmax/resource.h"
#include "drelmax/seclist.h"
#include "drelmax/sectable.h"
#include "drelmax/spreadvw.h"
#include "drelmax/viewres.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/host.h"
#include "platform/win/surface.h"
#include "platform/win/wndpos.h"
#include "tests/drelmax/drelmaxtest.h"

namespace {

// Each test starts with a fresh set of layout sections in the ini and a popup parent window, and
// makes its views as children of that window. Rows and columns of a sheet count from 1. Row 0
// holds the headers, and column 1 of the two list layouts is the mark column.
class Lists : public drelmaxtest::DrelmaxTest {
 protected:
  void SetUp() override {
    DrelmaxTest::SetUp();
    vbx::RegisterSpreadModule();
    AfxEnableVBX();
    CIniProfile ini;
    // A layout value is the header text, a comma and the column width, so "MAC,14" is a column
    // headed MAC of width 14. The sections must be written before Make, which has InitSheet read
    // them.
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
             {"ColumnCount", "5"}, {"Col1", " ,3"}, {"Col2", "Location,20"}, {"Col3", "MAC,14"},
             {"Col4", "Status MAC,14"}, {"Col5", "Secure Type,16"}})
      ASSERT_TRUE(ini.WriteString("Test_Cfg", k, v, drelmax::IDS_INI_FILE));
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
             {"ColumnCount", "5"}, {"Col1", " ,3"}, {"Col2", "MAC,14"}, {"Col3", "Segment,10"},
             {"Col4", "Access,10"}, {"Col5", "Host,10"}})
      ASSERT_TRUE(ini.WriteString("Test_NA", k, v, drelmax::IDS_INI_FILE));
    // Three columns are announced but Col2 gets no key, so the reader has to cope with a hole
    // between two good columns.
    ASSERT_TRUE(ini.WriteString("Test_Gap", "ColumnCount", "3", drelmax::IDS_INI_FILE));
    ASSERT_TRUE(ini.WriteString("Test_Gap", "Col1", "One,5", drelmax::IDS_INI_FILE));
    ASSERT_TRUE(ini.WriteString("Test_Gap", "Col3", "Three,7", drelmax::IDS_INI_FILE));
    ASSERT_TRUE(parent_.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 800, 400, HWND{}, HMENU{}));
  }
  void TearDown() override {
    // Destroying the parent takes its child windows with it, so the tests need not destroy each
    // view, and this happens before the base fixture is torn down.
    parent_.DestroyWindow();
    DrelmaxTest::TearDown();
  }
  template <class V>
  V* Make(const char* layout, UINT id) {
    auto* v = new V;
    EXPECT_TRUE(v->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &parent_, id));
    v->InitSheet(drelmax::IDS_INI_FILE, layout);
    return v;
  }
  static std::string Cell(CSpreadFormView* v, LONG col, LONG row) { return v->GetCellText(col, row); }
  // SelModeSelected acts on the current row, so Row has to be set first for each one. The current
  // row afterwards is the last one listed. A test that wants the node list to follow the new
  // selection calls OnSelectionChanged itself.
  static void Select(CSpreadFormView* v, std::initializer_list<LONG> rows) {
    v->DeselectAll();
    for (LONG r : rows) {
      v->Sheet().Row().SetNum(r);
      v->Sheet().SelModeSelected().SetNum(1);
    }
  }
  // Stands in for a mouse click by handing the view the control's click event. The parameters go
  // in reverse order, row before column, and as pointers to locals, which is enough because the
  // call returns before they go out of scope. Row 0 is a click on a header.
  static void Click(CSpreadFormView* v, LONG col, LONG row) {
    LONG c = col, r = row;
    void* params[2] = {&r, &c};
    AFX_VBXEVENT e{params, 2, 0, v->Control()};
    v->OnCmdMsg(drelmax::IDC_SPREAD, drelmax::SS_CLICK, &e, nullptr);
  }

  CWnd parent_;
};

// An entry record and a node record.
void Entry(BYTE* e, WORD slot, WORD port, const char* loc, const char* mac, const char* type, WORD state = 0,
           WORD mark = 0) {
  // The record is raw bytes, so each field is written through its offset constant. Fields not
  // named here keep what the buffer held, which is zero for the tables below.
  le::put(e, secentry::nSlot, slot);
  le::put(e, secentry::nPort, port);
  le::put_text(e, secentry::szLocString, loc);
  le::put_text(e, secentry::szMACAddr, mac);
  le::put_text(e, secentry::szStatusMACAddr, "");
  le::put_text(e, secentry::szSecureType, type);
  le::put(e, secentry::nEntryState, state);
  le::put(e, secentry::nEditMark, mark);
}
void Node(BYTE* n, WORD slot, WORD port, const char* mac, WORD state = 0) {
  le::put(n, nodeentry::nSlot, slot);
  le::put(n, nodeentry::nPort, port);
  le::put_text(n, nodeentry::szMACAddr, mac);
  // Segment, access type and host are the same for every node, so nodes differ only in place, MAC
  // and state, and tests tell them apart by MAC.
  le::put_text(n, nodeentry::szSegString, "Ethernet 1");
  le::put_text(n, nodeentry::szAccessType, "Allowed");
  le::put_text(n, nodeentry::szHostName, "host");
  le::put(n, nodeentry::nEntryState, state);
}

// Several cases set both a state and an edit mark to pin which one wins: state 2 alone gives "m",
// but with mark 1 it gives "+", while state 3 gives "-" despite the same mark 1. The last argument
// matters for mark 3, which shows on an entry but not on a node.
TEST_F(Lists, MarkColumnInItsOrder) {
  struct Case {
    WORD state, mark;
    bool entry;
    const char* text;
    const char* why;
  } cases[] = {
      {3, 1, true, "-", "marked deleted wins over added"},
      {8, 1, true, " ", "applied wins over added"},
      {7, 2, true, "f", "SET failed"},
      {2, 1, true, "+", "added wins over modified"},
      {2, 0, true, "m", "modified"},
      {0, 3, true, "-", "deletion sent, an entry"},
      {0, 3, false, " ", "deletion sent, a node"},
      {0, 0, true, " ", "nothing"},
  };
  for (const Case& c : cases) EXPECT_STREQ(MarkText(c.state, c.mark, c.entry), c.text) << c.why;
}

// The steps build on each other: each sort and rewrite works on the row order left by the one
// before.
TEST_F(Lists, GridAndFormViewRows) {
  auto* v = Make<CNodeList>("Test_Gap", 10);
  CSpreadSheet& s = v->Sheet();
  EXPECT_EQ(s.MaxCols().GetNum(), 3);
  EXPECT_EQ(Cell(v, 1, 0), "One");
  EXPECT_EQ(Cell(v, 2, 0), "") << "no key for column 2: empty header";
  EXPECT_EQ(Cell(v, 3, 0), "Three");
  // ColWidth belongs to the current column, so Col is set before each read.
  s.Col().SetNum(2);
  EXPECT_EQ(s.ColWidth().GetFloat(), 0.0f) << "and width 0";
  s.Col().SetNum(3);
  EXPECT_EQ(s.ColWidth().GetFloat(), 7.0f);

  LONG row = 0;
  v->AddRow("c\t3\tz", &row);
  EXPECT_EQ(row, 1);
  v->AddRow("a\t1\tx", &row);
  v->AddRow("b\t2\ty", &row);
  EXPECT_EQ(row, 3);
  // The text has two cells for three columns. The third must become empty rather than keep the old
  // "z".
  v->SetRowText(1, "d\t4");
  EXPECT_EQ(Cell(v, 1, 1), "d");
  EXPECT_EQ(Cell(v, 3, 1), "") << "the row's cells replaced";
  EXPECT_EQ(Cell(v, 1, 2), "a") << "rows below keep their text";
  EXPECT_EQ(Cell(v, 3, 3), "y");

  // The rows d, a, b become a, b, d.
  Click(v, 1, 0);
  EXPECT_EQ(v->SortColumn(), 1);
  EXPECT_EQ(Cell(v, 1, 1), "a");
  EXPECT_EQ(Cell(v, 1, 3), "d");
  s.Row().SetNum(0);
  s.Col().SetNum(1);
  EXPECT_EQ(s.FontUnderline().GetNum(), 1);
  // Row 1 turns from "a" into "z", which makes the column unsorted. A second sort would move that
  // row to the bottom, so finding it still on top shows that none took place.
  v->SetRowText(1, "z\t9\tq");
  Click(v, 1, 0);
  EXPECT_EQ(Cell(v, 1, 1), "z") << "the same header sorts once";
  Click(v, 0, 0);
  EXPECT_EQ(v->SortColumn(), 1) << "the corner cell does nothing";
  // The second column now reads 9, 2, 4 for z, b, d, so sorting by it brings b to the top.
  Click(v, 2, 0);
  EXPECT_EQ(Cell(v, 1, 1), "b");
  s.Row().SetNum(0);
  s.Col().SetNum(1);
  EXPECT_EQ(s.FontUnderline().GetNum(), 0) << "the underline moved";
  s.Col().SetNum(2);
  EXPECT_EQ(s.FontUnderline().GetNum(), 1);

  v->RemoveAllRows();
  EXPECT_EQ(s.DataRowCnt().GetNum(), 0);
  // ReDraw is switched off by hand first: if clearing an empty sheet switched drawing back on at
  // its end, the value would read 1.
  s.ReDraw().SetNum(0);
  v->RemoveAllRows();
  EXPECT_EQ(s.ReDraw().GetNum(), 0) << "an empty sheet leaves ReDraw";

  // Five sizes leave the control where the template and the caption put it.
  RECT first{};
  // The same size is sent each time. If the control were shifted from its current place instead of
  // being placed afresh, the offset would add up and a later pass would differ from the first.
  for (int i = 0; i < 5; ++i) {
    v->SendMessage(WM_SIZE, 0, MAKELPARAM(380, 280));
    RECT r{};
    v->Control()->GetWindowRect(&r);
    if (i == 0) first = r;
    EXPECT_EQ(r.top, first.top) << i;
    EXPECT_EQ(r.left, first.left) << i;
  }
}

TEST_F(Lists, GridSortsByBoldType) {
  CVBControl ctl;
  ASSERT_TRUE(ctl.Create("SSPP20.VBX;SpreadSheet;Grid", WS_VISIBLE, RECT{0, 0, 300, 200}, &parent_, 30));
  CIniProfile().WriteString("Test_Grid", "ColumnCount", "2", drelmax::IDS_INI_FILE);
  CIniProfile().WriteString("Test_Grid", "Col1", "A,5", drelmax::IDS_INI_FILE);
  CIniProfile().WriteString("Test_Grid", "Col2", "B,5", drelmax::IDS_INI_FILE);
  drelmax::RegisterSpreadEvents();
  CSpreadGrid g;
  // The section by string id: a string of the program names it.
  g.InitGrid(&ctl, 3, drelmax::IDS_INI_FILE, drelmax::IDS_LAYOUT_SECURE_TYPE);
  EXPECT_EQ(g.OperationMode().GetNum(), 3);
  // These keys are written after InitGrid has run, so the layout is loaded once more before rows
  // are added.
  CIniProfile().WriteString("SecureTypeDlg", "ColumnCount", "2", drelmax::IDS_INI_FILE);
  CIniProfile().WriteString("SecureTypeDlg", "Col1", "A,5", drelmax::IDS_INI_FILE);
  CIniProfile().WriteString("SecureTypeDlg", "Col2", "B,5", drelmax::IDS_INI_FILE);
  g.LoadColumnLayout(drelmax::IDS_INI_FILE, drelmax::IDS_LAYOUT_SECURE_TYPE);
  LONG row = 0;
  // The grid takes the row pointer first and the text second, the reverse of the form view's
  // AddRow.
  g.AddRow(&row, "2\tb");
  g.AddRow(&row, "1\ta");
  // The values run against the sort order: 22 sits with "2" and 11 with "1". After the sort row 1
  // must hold both "1" and 11. Values left behind by their rows would show 22 there.
  g.SetRowItemData(1, 22);
  g.SetRowItemData(2, 11);
  g.SortByColumn(1);
  EXPECT_STREQ(g.GetText(1, 1), "1");
  EXPECT_EQ(g.GetRowItemData(1), 11) << "row values follow their rows";
  g.Row().SetNum(0);
  g.Col().SetNum(1);
  EXPECT_EQ(g.FontBold().GetNum(), 1);
  g.Col().SetNum(2);
  EXPECT_EQ(g.FontBold().GetNum(), 0);
  g.SetRowText(1, "7");
  // The column comes first here, so this reads column 1 of row 2, which the rewrite of row 1 must
  // not touch.
  EXPECT_STREQ(g.GetText(1, 2), "2");
  g.RemoveAllRows();
  EXPECT_EQ(g.DataRowCnt().GetNum(), 0);
  ctl.DestroyWindow();
}

// A list whose title is empty.
class UntitledList : public CNodeList {
 public:
  // The empty title is the only difference from CNodeList, so any change in layout or painting
  // comes from it.
  void GetTitle(CString& title) override { title = ""; }
};

TEST_F(Lists, TheCaptionStripOnlyWithATitle) {
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  struct Case {
    bool titled;
    int top;     // of the control, in the view
    int height;  // for a view 280 high
    int strips;  // dark grey fills painted
  } cases[] = {{true, caption - 1, 280 - caption, 1}, {false, -1, 280, 0}};
  for (const Case& c : cases) {
    // The casts give both arms of the conditional one type, which the language requires for two
    // unrelated pointer classes.
    CSpreadFormView* v = c.titled ? static_cast<CSpreadFormView*>(Make<CNodeList>("Test_NA", 20))
                                  : static_cast<CSpreadFormView*>(Make<UntitledList>("Test_NA", 21));
    v->SendMessage(WM_SIZE, 0, MAKELPARAM(380, 280));
    RECT r{};
    v->Control()->GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, so the top is converted to the view's client
    // area before it is compared. The height needs no conversion.
    POINT p{r.left, r.top};
    v->ScreenToClient(&p);
    EXPECT_EQ(p.y, c.top) << c.titled;
    EXPECT_EQ(r.bottom - r.top, c.height) << c.titled;
    // Drawing recorded during creation and sizing is dropped, so that the counts below cover this
    // one paint.
    win::WindowRecording(v->m_hWnd).Clear();
    v->Invalidate();
    v->SendMessage(WM_PAINT);
    int strips = 0;
    std::vector<std::string> texts;
    for (const win::Call* call : win::WindowRecording(v->m_hWnd).OfKind(win::CallKind::kFillRect))
      if ((call->color & 0xFFFFFF) == 0x808080) ++strips;
    EXPECT_EQ(strips, c.strips) << c.titled;
    EXPECT_EQ(win::WindowRecording(v->m_hWnd).Texts(),
              c.titled ? std::vector<std::string>{"Node Access List per Location"} : std::vector<std::string>{});
    v->DestroyWindow();
  }
}

// Four entries and six nodes lie in two flat buffers that the lists work on directly: a test
// changes a record and the list shows it, and a Delete in the list is read back from the record.
// The buffers must therefore keep their size and place once handed over.
class Tables : public Lists {
 protected:
  void SetUp() override {
    Lists::SetUp();
    entries_.assign(4 * secentry::kSize, 0);
    nodes_.assign(6 * nodeentry::kSize, 0);
    // The entries cover one port, a whole slot marked as added, a removed entry, and a modified
    // one. Port 0 stands for the whole slot.
    Entry(E(0), 2, 3, "Slot 2 Port 3", "00A0C9000003", "Single MAC");
    Entry(E(1), 4, 0, "Slot 4", "00A0C9000001", "No security", 0, 1);
    Entry(E(2), 0, 0, "", "", "", SE_STATE_REMOVED);
    Entry(E(3), 2, 4, "Slot 2 Port 4", "00A0C9000002", "Eavesdrop", 2);
    // A node belongs to an entry when its place is the same, is the entry's slot with port 0, or
    // is (0, 0). So the entry at 2/3 gets nodes 0, 1 and 2, and the one at 2/4 gets nodes 1, 2 and
    // 4.
    Node(N(0), 2, 3, "080009000001");
    Node(N(1), 2, 0, "080009000002");
    Node(N(2), 0, 0, "080009000003");
    Node(N(3), 0, 0, "", SE_STATE_REMOVED);  // zeroed: matches (0, 0)
    Node(N(4), 2, 4, "080009000004");
    Node(N(5), 4, 1, "080009000005");
    cfg_ = Make<CSecureCfgList>("Test_Cfg", 11);
    nodes_view_ = Make<CNodeList>("Test_NA", 12);
    // The link must exist before Fill, because filling the entries also fills the node list and
    // sets its caption.
    cfg_->SetNodeList(nodes_view_);
  }
  BYTE* E(int i) { return entries_.data() + i * secentry::kSize; }
  BYTE* N(int i) { return nodes_.data() + i * nodeentry::kSize; }
  // Entries and nodes keep their state at different offsets, so the flag has to match the kind of
  // record passed.
  WORD State(BYTE* r, bool entry) {
    return static_cast<WORD>(le::get(r, entry ? secentry::nEntryState : nodeentry::nEntryState));
  }
  // The counts are records, not bytes. Tests call this themselves rather than SetUp, which lets
  // one of them look at the caption before any fill.
  void Fill() {
    cfg_->SetTables(entries_.data(), 4, nodes_.data(), 6);
    cfg_->FillEntries();
  }
  // Reads the MAC column of the rows on show, from top to bottom, so a comparison checks both
  // which nodes are listed and their order.
  std::vector<std::string> NodeMacs() {
    std::vector<std::string> out;
    for (LONG r = 1; r <= nodes_view_->Sheet().DataRowCnt().GetNum(); ++r) out.push_back(Cell(nodes_view_, 2, r));
    return out;
  }

  std::vector<BYTE> entries_, nodes_;
  CSecureCfgList* cfg_ = nullptr;
  CNodeList* nodes_view_ = nullptr;
};

TEST_F(Tables, RowsOfBothFamilies) {
  CString caption;
  nodes_view_->GetTitle(caption);
  EXPECT_STREQ(caption, "Node Access List per Location") << "before the first fill";
  Fill();
  EXPECT_EQ(cfg_->Sheet().DataRowCnt().GetNum(), 3) << "the removed entry has no row";
  // Starting from -1 proves that the call itself wrote the 0, which means no row was added for the
  // removed entry.
  LONG row = -1;
  cfg_->AddEntryRow(&row, 2);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(Cell(cfg_, 2, 1), "Slot 2 Port 3");
  EXPECT_EQ(Cell(cfg_, 1, 2), "+");
  EXPECT_EQ(Cell(cfg_, 3, 2), "00A0C9000001");
  EXPECT_EQ(Cell(cfg_, 5, 3), "Eavesdrop");
  EXPECT_EQ(Cell(cfg_, 1, 3), "m");
  // Entry 3 sits on row 3, not 4, because the removed entry before it takes no row. Row numbers
  // and table indexes must not be mixed.
  EXPECT_EQ(le::get(E(3), secentry::nListRow), 3u);
  nodes_view_->GetTitle(caption);
  EXPECT_STREQ(caption, "Slot 2 Port 4 Node Access List") << "the last entry shown";
  EXPECT_EQ(NodeMacs(), (std::vector<std::string>{"080009000002", "080009000003", "080009000004"}))
      << "its own place, its slot and (0, 0); the zeroed node is not shown";
  EXPECT_EQ(Cell(nodes_view_, 3, 1), "Ethernet 1");
  char text[512];
  // The pointer lies inside the table but one byte past the start of a record, so a plain range
  // check would not reject it.
  EXPECT_EQ(cfg_->FormatEntryRow(E(0) + 1, text), 1) << "not a record of the table";
  BYTE blank[nodeentry::kSize] = {};
  std::memcpy(N(5), blank, sizeof blank);
  EXPECT_EQ(nodes_view_->FormatNodeRow(N(5), text), 0);
  EXPECT_STREQ(text, "") << "no MAC and no access type";

  // The q4 texts.
  auto* q4 = Make<CQ4SecureCfgList>("Test_Cfg", 13);
  // The q4 lists use the same records and layout sections, so differences in the cells come from
  // their row texts alone.
  auto* q4n = Make<CQ4NodeList>("Test_NA", 14);
  q4->SetNodeList(q4n);
  q4->SetTables(entries_.data(), 4, nodes_.data(), 6);
  q4->FillEntries();
  EXPECT_EQ(Cell(q4, 2, 1), "Slot 2 Port 3");
  EXPECT_EQ(Cell(q4, 3, 1), "Single MAC") << "location, then the secure type";
  EXPECT_EQ(Cell(q4n, 2, 1), "080009000002");
  EXPECT_EQ(Cell(q4n, 3, 1), "host") << "MAC, then the host";
}

// The argument 1 deletes and 0 undeletes. Each answer is queued before the call, because the
// question is asked and answered inside it.
TEST_F(Tables, DeleteAndUndelete) {
  Fill();
  // No selection: KT009.
  cfg_->DeselectAll();
  cfg_->DeleteOrUndelete(1);
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_NE(win::TheNullHost().Boxes()[0].text.find("(KT009)"), std::string::npos);

  // One entry with two of its nodes selected: only those nodes.
  Select(cfg_, {1});
  // This refills the node list for the entry at 2/3, so its rows 1 to 3 are nodes 0 to 2 and the
  // row numbers selected next pick nodes 0 and 2.
  cfg_->OnSelectionChanged();
  ASSERT_EQ(NodeMacs(), (std::vector<std::string>{"080009000001", "080009000002", "080009000003"}));
  Select(nodes_view_, {1, 3});
  win::TheNullHost().QueueAnswer(IDYES);
  cfg_->DeleteOrUndelete(1);
  EXPECT_NE(win::TheNullHost().Boxes().back().text.find("selected nodes"), std::string::npos);
  EXPECT_EQ(State(N(0), false), SE_STATE_DELETE);
  EXPECT_EQ(State(N(1), false), 0u);
  EXPECT_EQ(State(N(2), false), SE_STATE_DELETE);
  EXPECT_EQ(State(E(0), true), 0u) << "the entry is not changed";
  win::TheNullHost().QueueAnswer(IDYES);
  Select(nodes_view_, {1, 3});
  cfg_->DeleteOrUndelete(0);
  EXPECT_EQ(State(N(0), false), 0u);
  EXPECT_EQ(State(N(2), false), 0u);

  // The entry at 2/3: its nodes at 2/3, 2/0 and 0/0, not the zeroed one.
  nodes_view_->DeselectAll();
  // A node selection would narrow the Delete to those nodes, so it is cleared first to let the
  // request reach the entry and all its nodes.
  Select(cfg_, {1});
  win::TheNullHost().QueueAnswer(IDYES);
  cfg_->DeleteOrUndelete(1);
  EXPECT_EQ(State(E(0), true), SE_STATE_DELETE);
  EXPECT_EQ(Cell(cfg_, 1, 1), "-");
  for (int i : {0, 1, 2}) EXPECT_EQ(State(N(i), false), SE_STATE_DELETE) << i;
  EXPECT_EQ(State(N(3), false), SE_STATE_REMOVED) << "the zeroed node stays as it is";
  EXPECT_EQ(State(N(4), false), 0u) << "another port";
  // A second Delete changes nothing; Undelete restores.
  win::TheNullHost().QueueAnswers({IDYES, IDYES});
  nodes_view_->DeselectAll();
  Select(cfg_, {1});
  // The entry is already marked deleted here. Were its present state taken as the one to restore,
  // the Undelete below could not bring back 0.
  cfg_->DeleteOrUndelete(1);
  nodes_view_->DeselectAll();
  Select(cfg_, {1});
  cfg_->DeleteOrUndelete(0);
  EXPECT_EQ(State(E(0), true), 0u);
  EXPECT_EQ(Cell(cfg_, 1, 1), " ");
  for (int i : {0, 1, 2}) EXPECT_EQ(State(N(i), false), 0u) << i;

  // Two entries: one question; No changes nothing.
  Select(cfg_, {1, 2});
  win::TheNullHost().QueueAnswer(IDNO);
  // The box count is taken first, so that one more afterwards means a single question for both
  // entries.
  const std::size_t boxes = win::TheNullHost().Boxes().size();
  cfg_->DeleteOrUndelete(1);
  EXPECT_EQ(win::TheNullHost().Boxes().size(), boxes + 1);
  EXPECT_EQ(State(E(0), true), 0u);
  win::TheNullHost().QueueAnswer(IDYES);
  Select(cfg_, {1, 2});
  cfg_->DeleteOrUndelete(1);
  EXPECT_EQ(State(E(0), true), SE_STATE_DELETE);
  EXPECT_EQ(State(E(1), true), SE_STATE_DELETE);
  EXPECT_EQ(le::get(E(1), secentry::nSavedEditMark), 1u) << "the added mark kept for Undelete";
}

// Before the sort rows 1, 2, 3 show entries 0, 1, 3; afterwards they show 1, 3, 0. Everything that
// goes from row to entry or back must follow that change.
TEST_F(Tables, ASortKeepsEachRowsEntry) {
  Fill();
  // By MAC: 00A0C9000001 (Slot 4), ...02 (Slot 2 Port 4), ...03 (Slot 2 Port 3).
  Click(cfg_, 3, 0);
  EXPECT_EQ(Cell(cfg_, 2, 1), "Slot 4");
  EXPECT_EQ(Cell(cfg_, 2, 3), "Slot 2 Port 3");
  EXPECT_EQ(cfg_->GetEntryOfRow(1), 1);
  EXPECT_EQ(le::get(E(0), secentry::nListRow), 3u) << "each entry learns its new row";
  // Row 3 now stands for the entry at 2/3, so its nodes must appear, not those of the entry that
  // had row 3 before.
  Select(cfg_, {3});
  cfg_->OnSelectionChanged();
  EXPECT_EQ(NodeMacs(), (std::vector<std::string>{"080009000001", "080009000002", "080009000003"}));
  WORD index = 0;
  EXPECT_EQ(cfg_->GetSelectedEntry(&index), 0);
  EXPECT_EQ(index, 0);
  le::put_text(E(0), secentry::szSecureType, "Changed");
  // The argument is the table index, not the row: index 0 has to rewrite row 3 and leave row 1
  // alone.
  EXPECT_EQ(cfg_->RefreshEntry(0), 0);
  EXPECT_EQ(Cell(cfg_, 5, 3), "Changed") << "its own row";
  EXPECT_EQ(Cell(cfg_, 5, 1), "No security");
  Select(cfg_, {1, 2});
  // With two rows selected there is no single entry to return, and the result is 1 instead of 0.
  EXPECT_EQ(cfg_->GetSelectedEntry(&index), 1);
}

}  // namespace
