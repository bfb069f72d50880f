// The fixture of the list view tests: a test frame on the null host holding
// a list view on the real spreadsheet control, the lists' strings and menu
// 80 registered as "KORVEL", a test document that knows the ports, and
// configuration and statistics blocks laid out as the pop-up library
// delivers them.
#pragma once

#include "korvel/listview.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "include/flomen.h"
#include "include/setkav.h"
#include "korvel/resource.h"
#include "platform/afx/app.h"
#include "platform/afx/create.h"
#include "platform/afx/doc.h"
#include "platform/afx/frame.h"
#include "platform/win/menu.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "tests/korvel/psstest.h"

namespace listtest {


// A text that does not parse is recorded as a failure, but the test goes on: EXPECT is used
// because ASSERT cannot return from a function that has a value to give.
inline NETADDR Addr(const char* text) {
  NETADDR a{};
  EXPECT_TRUE(bTextToAddr(&a, text)) << text;
  return a;
}

// A document of ports: (switch address text, slot, port) with what is
// attached; the domain's switches report once each.
struct PortInfo {
  std::string name, addr, type;
  WORD nodes = 0;
};
class CTestPortDoc : public CListDocLink {
 public:
  using Key = std::tuple<std::string, std::string, std::string>;
  // Slot and port are kept as decimal texts, the form the lookups receive them in, so 1 is found
  // as "1" and not as "01". Add each port once: its number is the count before the insertion, 0
  // for the first, and a repeated key would be renumbered past the others.
  void Add(const std::string& sw, int slot, int port, PortInfo info) {
    const Key k{sw, std::to_string(slot), std::to_string(port)};
    index_[k] = static_cast<int>(index_.size());
    info_[k] = std::move(info);
  }
  int FindPort(const char* sw, const char* slot, const char* port) override {
    auto it = index_.find(Key{sw ? sw : "", slot, port});
    return it == index_.end() ? -1 : it->second;
  }
  // An unknown port gives 0 and leaves out and nodes untouched. For a known one, a selector other
  // than name, address and LV_INFO_KNOWN yields the type text; LV_INFO_KNOWN writes no text but
  // still fills nodes. The buffer's size is not passed, so out must have room for the longest text
  // added.
  int FindPortInfo(const char* sw, const char* slot, const char* port, int what, char* out, WORD* nodes) override {
    auto it = info_.find(Key{sw ? sw : "", slot, port});
    if (it == info_.end()) return 0;
    const PortInfo& i = it->second;
    const std::string& text = what == LV_INFO_NAME ? i.name : what == LV_INFO_ADDR ? i.addr : i.type;
    if (what != LV_INFO_KNOWN && out) std::strcpy(out, text.c_str());
    if (nodes) *nodes = i.nodes;
    return 1;
  }
  int PortCount() override { return static_cast<int>(index_.size()); }
  NETADDR Address() override { return address; }
  std::string CaptionName() override { return caption; }
  // LV_REPORTED_FIRST records the switch and answers 1 the first time its address is seen, 0
  // afterwards. Other requests ask whether enough different switches have been recorded: with
  // switches at 2, the answer turns to 1 once the second address is in.
  int SwitchReported(const NETADDR* agent, int what) override {
    char t[32];
    vAddrToText(agent, t);
    if (what == LV_REPORTED_FIRST) return reported.insert(t).second ? 1 : 0;
    return reported.size() >= switches ? 1 : 0;
  }

  NETADDR address = Addr("127.0.0.11");
  std::string caption = "core-sw";
  std::set<std::string> reported;
  std::size_t switches = 1;

 private:
  std::map<Key, int> index_;
  std::map<Key, PortInfo> info_;
};

// A configuration or statistics block of the pop-up library with its rows.
struct BlockRow {
  std::vector<std::string> texts;
  std::vector<float> floats;
};
class Block {
 public:
  // Texts and floats are placed by their position in the row, so a row may hold at most five of
  // each. GHND zeroes the memory, which leaves the values a test does not give empty or 0.
  Block(const char* agent, const std::vector<BlockRow>& rows, WORD state = popupdata::kStateRows) {
    const WORD values = 5;
    const std::size_t stride = popuprow::Size(values);
    head_ = GlobalAlloc(GHND, popupdata::kSize);
    rows_ = GlobalAlloc(GHND, static_cast<DWORD>(stride * std::max<std::size_t>(rows.size(), 1)));
    BYTE* h = static_cast<BYTE*>(GlobalLock(head_));
    const NETADDR a = Addr(agent);
    std::memcpy(h + popupdata::addr.offset, a.bytes, NETADDR_SIZE);
    le::put(h, popupdata::wState, state);
    le::put(h, popupdata::wRowCount, static_cast<DWORD>(rows.size()));
    le::put(h, popupdata::hRows, rows_.raw());
    le::put(h, popupdata::wValues, values);
    // wStride counts values, like wValues; the distance between rows in bytes is the local stride.
    le::put(h, popupdata::wStride, values);
    BYTE* r = static_cast<BYTE*>(GlobalLock(rows_));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      BYTE* row = r + i * stride;
      for (std::size_t v = 0; v < rows[i].texts.size(); ++v) le::put_text(row, popuprow::Text(v), rows[i].texts[v]);
      for (std::size_t v = 0; v < rows[i].floats.size(); ++v)
        le::put_float(row, popuprow::Float(v), rows[i].floats[v]);
    }
    GlobalUnlock(rows_);
    GlobalUnlock(head_);
  }
  ~Block() {
    GlobalFree(rows_);
    GlobalFree(head_);
  }
  HGLOBAL handle() const { return head_; }
  HGLOBAL rows() const { return rows_; }

 private:
  HGLOBAL head_, rows_;
};

inline BlockRow Cfg(int slot, int port, const char* speed, const char* kind = "ethernet") {
  return {{std::to_string(slot), std::to_string(port), speed, "", kind}, {}};
}
// Slot and port take values 0 and 1 as texts, so the rates start at float 2: Stat(1, 3, 12.5f, 0)
// puts 12.5 in value 2 and 0 in value 3.
inline BlockRow Stat(int slot, int port, float util, float errors) {
  return {{std::to_string(slot), std::to_string(port)}, {0, 0, util, errors}};
}

class CTestDoc : public CDocument {};

class ListViewTest : public psstest::SheetFixture {
 protected:
  void SetUp() override {
    psstest::SheetFixture::SetUp();
    // The program's lists load their strings and menu from "KORVEL".
    win::StringTable strings = korvel::UtilStrings();
    strings.merge(korvel::SheetStrings());
    strings.merge(korvel::ListStrings());
    strings[IDS_NO_NAME] = "<No Name>";
    instance_ = win::RegisterProgram("KORVEL", strings);
    app_.m_hInstance = instance_;
    korvel::RegisterListMenu(instance_);
    vRegisterSheetEvents();
    vRegisterSheetForm(instance_);
  }
  void TearDown() override {
    if (frame_ && ::IsWindow(frame_->m_hWnd)) frame_->DestroyWindow();
    app_.m_pMainWnd = nullptr;
    win::ForgetWindowRecordings();
    psstest::SheetFixture::TearDown();
  }
  // Call it once per test, since TearDown destroys just the frame in frame_. The frame creates the
  // view from the class in the context; the view is then fetched by its pane id, and null comes
  // back if it is not of type View, so callers check the result.
  template <class View>
  View* Open(const CRuntimeClass* cls) {
    doc_ = new CTestDoc;
    CCreateContext context;
    context.m_pNewViewClass = cls;
    context.m_pCurrentDoc = doc_;
    frame_ = new CFrameWnd;
    EXPECT_TRUE(frame_->Create(nullptr, "Lanvigil", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 500), nullptr, nullptr, 0,
                               &context));
    app_.m_pMainWnd = frame_;
    frame_->InitialUpdateFrame(doc_, TRUE);
    auto* view = dynamic_cast<View*>(CWnd::FromHandlePermanent(::GetDlgItem(frame_->m_hWnd, AFX_IDW_PANE_FIRST)));
    EXPECT_NE(view, nullptr);
    win::PumpMessages();
    return view;
  }
  CPortListView* OpenPortList(bool domain) {
    CPortListView* v = domain ? static_cast<CPortListView*>(Open<CVlanListView>(RUNTIME_CLASS(CVlanListView)))
                              : static_cast<CPortListView*>(Open<CSwitchListView>(RUNTIME_CLASS(CSwitchListView)));
    if (!v) return nullptr;
    v->SetDocLink(&doc);
    v->SetUpSheet();
    return v;
  }
  static std::string Text(CListView* v, LONG row, LONG col) {
    char buf[256];
    return v->GetCellText(row, col, buf, sizeof buf);
  }
  static std::vector<std::string> Column(CListView* v, LONG col) {
    std::vector<std::string> out;
    // Row 1 holds the headings, so 24 ports are read from rows 2 to 25.
    for (LONG r = 2; r <= v->GetRowCount() + 1; ++r) out.push_back(Text(v, r, col));
    return out;
  }
  // The switch: 24 ports; stores behind 1-18, 19 and 20 empty, 21 and 22
  // stations without a name, 23 and 24 trunks.
  void DescribeSwitch(const std::string& sw = "127.0.0.11") {
    // Ports 19 to 22 have no name, address or type; what tells them apart is nodes, 0 for 19 and
    // 20 and 2 for 21 and 22, from which the list shows "Unconnected" or "Port 21".
    for (int p = 1; p <= 24; ++p) {
      PortInfo i;
      if (p <= 18) i = {"store-" + std::to_string(p), "10.0.0." + std::to_string(p), "Ethernet Switch", 1};
      if (p == 21 || p == 22) i.nodes = 2;
      if (p >= 23) i = {"edge-sw", "127.0.0.12", "TRUNK", 1};
      doc.Add(sw, 1, p, i);
    }
  }

  CWinApp app_{"ListViewTest"};
  CTestDoc* doc_ = nullptr;
  CFrameWnd* frame_ = nullptr;
  // SetDocLink hands the view this object's address, so it must outlive the view; it does, because
  // TearDown destroys the frame before the fixture's members go.
  CTestPortDoc doc;
};

}  // namespace listtest
