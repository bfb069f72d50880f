// A sheet object on the real spreadsheet control for the sheet tests: the
// control module and window class registered, a parent window holding
// control 1020, the program's strings registered as "KORVEL", a fresh suite
// directory, the manual clock, the null host's record cleared, and no
// tracked block left behind. Helpers build the controls' event argument
// blocks (pointers, last argument first) and the port-list column layout.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korvel/pss.h"
#include "korvel/util.h"
#include "platform/afx/afx.h"
#include "platform/afx/vbxhost.h"
#include "platform/vbx/spreadexp.h"
#include "platform/vbx/spreadwnd.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "platform/win/nullhost.h"
#include "tests/common/tempsuite.h"

namespace psstest {

// "CLICK" and "DBLCLICK": col, row.
struct ClickArgs {
  LONG col, row;
  void* p[2];
  ClickArgs(LONG c, LONG r) : col(c), row(r), p{&row, &col} {}
  void* params() { return p; }
};

// "RIGHTCLICK": code, col, row, x, y (twips).
struct RightClickArgs {
  short code;
  LONG col, row;
  short x, y;
  void* p[5];
  RightClickArgs(short k, LONG c, LONG r, short px, short py)
      : code(k), col(c), row(r), x(px), y(py), p{&y, &x, &row, &col, &code} {}
  void* params() { return p; }
};

// "DRAWITEM": col, row, dc, left, top, right, bottom (twips), style.
struct DrawItemArgs {
  LONG col, row;
  HDC dc;
  short left, top, right, bottom;
  LONG style = 0;
  void* p[8];
  DrawItemArgs(LONG c, LONG r, HDC d, short l, short t, short rt, short b)
      : col(c), row(r), dc(d), left(l), top(t), right(rt), bottom(b),
        p{&style, &bottom, &right, &top, &left, &dc, &row, &col} {}
  void* params() { return p; }
};

inline COLDESC Col(WORD column, WORD width, WORD format, WORD flags, const char* header) {
  COLDESC d{};
  d.column = column;
  d.width = width;
  d.format = format;
  d.flags = flags;
  std::snprintf(d.header, sizeof d.header, "%s", header);
  return d;
}

// The switch port list's columns: Port, the owner-drawn symbol (header
// locked), Name (stretches), Util %, Error % (right-aligned floats), Mb/s.
inline std::vector<COLDESC> PortColumns() {
  return {Col(1, 7, 0, 0, "Port"),         Col(2, 2, 4, COL_LOCKHEAD, ""), Col(3, 18, 0, COL_STRETCH, "Name"),
          Col(6, 10, 0, 0, "Mb/s"),        Col(5, 8, 513, 0, "Error %"),    Col(4, 8, 513, 0, "Util %")};
}

class SheetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    blocks_ = win::GlobalBlocks().size();
    ASSERT_NO_FATAL_FAILURE(suite_.Make("pss-XXXXXX"));
    win::StringTable strings = korvel::UtilStrings();
    strings.merge(korvel::SheetStrings());
    instance_ = win::RegisterProgram("KORVEL", strings);
    vSetUtilInstance(HINSTANCE{});
    vbx::RegisterSpreadModule();
    AfxEnableVBX();
    win::UseManualClock(1000);
    win::TheNullHost().Reset();
    ASSERT_TRUE(parent_.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 640, 480, HWND{}, HMENU{}));
    ASSERT_TRUE(ctl_.Create("SSPP20.VBX;SpreadSheet;Spread1", WS_VISIBLE, RECT{0, 0, 600, 400}, &parent_, 1020));
    sheet_ = std::make_unique<CPssSheet>();
    sheet_->Adapter().SetControl(&ctl_);
  }
  void TearDown() override {
    sheet_.reset();
    parent_.DestroyWindow();
    win::PumpMessages();
    win::TheNullHost().Reset();
    win::UseRealClock();
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
  }

  vbx::SpreadSheet& Model() { return *vbx::SpreadOf(ctl_.m_hWnd); }
  // The port list set up as the program does (row height 12, 6 columns).
  void SetUpPortList(DWORD flags = SHEET_SELROW) {
    sheet_->InitSheet(12, 6);
    const std::vector<COLDESC> cols = PortColumns();
    sheet_->DefineColumns(static_cast<int>(cols.size()), cols.data(), flags, nullptr, nullptr, nullptr);
  }
  std::string Cell(LONG row, LONG col) {
    char buf[256];
    return sheet_->GetCellText(row, col, buf, sizeof buf);
  }

  corvan::test::TempSuite suite_;
  HINSTANCE instance_;
  CWnd parent_;
  CVBControl ctl_;
  std::unique_ptr<CPssSheet> sheet_;
  std::size_t blocks_ = 0;
};

}  // namespace psstest
