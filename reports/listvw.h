// CListView: the statistics table, the lower pane of the main frame. A form
// view on dialog 1001 whose only control is the spreadsheet 1002, driven
// through CSpreadSheet. One row per sample of the shown data block (at most
// 400, every (samples div 400)-th one), a time-stamp column, and for each
// statistic behind "Up Time" one column or an " (Acc)" and a " (Delta)"
// column. Each column carries a flag word in its item data; the flags decide
// which columns show (Acc or Delta mode, the current table group), how cells
// look and which cells feed the charts. The selections and the chart data
// built from them are in listsel.cpp. One thread only.
#pragma once

#include <string>
#include <vector>

#include "common/spreadsheet.h"
#include "platform/afx/formview.h"
#include "platform/afx/vbxhost.h"

namespace reports {

// Column flags (the column's item data).
constexpr DWORD COL_ALWAYS = 0x1;      // time stamps, statistics in no group
constexpr DWORD COL_RESERVED = 0x2;    // skipped everywhere; nothing sets it
constexpr DWORD COL_ROWSEL = 0x8;      // its cell in the selected row is selected
constexpr DWORD COL_CHARTSEL = 0x10;   // selected for the line chart
constexpr DWORD COL_DELTA = 0x20;
constexpr DWORD COL_ACC = 0x40;
constexpr DWORD COL_INGROUP = 0x100;   // in the current table group
constexpr DWORD COL_TEXT = 0x1000;
constexpr DWORD COL_NUMERIC = 0x2000;
constexpr DWORD COL_DEFCHART = 0x4000;  // numeric column of predefined group 1
constexpr DWORD COL_GROUP1 = 0x100000;  // group g: COL_GROUP1 << (g - 1), g 1 to 12

// The bit of predefined group g; 0 for a group outside 1 to 12.
constexpr DWORD GroupBit(int g) { return g >= 1 && g <= 12 ? COL_GROUP1 << (g - 1) : 0; }

// SetValueMode's modes.
constexpr int kShowAbsolute = 50;
constexpr int kShowDelta = 51;

// Results of the chart data builders.
constexpr int CD_OK = 23;
constexpr int CD_NOCOLUMN = 30;
constexpr int CD_NOROW = 31;
constexpr int CD_NOMEM = 2501;

constexpr LONG kMaxTableRows = 400;
constexpr LONG kMaxLiveRows = 60;
constexpr std::size_t kMaxChartItems = 12;

// Cell looks.
constexpr COLORREF kSelectedBack = 0xA0A0A0;
constexpr COLORREF kPlainBack = 0xC0C0C0;
constexpr COLORREF kGreyText = 0x808080;

class CListView : public CFormView {
  DECLARE_DYNCREATE(CListView)

 public:
  CListView();
  ~CListView() override;

  // ---- Operations of the main frame ----
  void FillTable(HGLOBAL block);
  // One row from sample 1 of a later live block, while rows < 60.
  void AppendLiveRow(HGLOBAL block);
  void ClearTable();
  void SetValueMode(int mode);
  // Names given: the columns of those statistics (a user group); else group
  // > 0: that predefined group; else the marking stays. The visibility is
  // applied in every case.
  void SelectGroup(const std::vector<std::string>& names, int group);

  // ---- Chart data (listsel.cpp), into a locked CHARTDATA block ----
  int GetLineChartData(BYTE* chart);
  int GetRowChartData(BYTE* chart);

  // ---- The control's CLICK (listsel.cpp) ----
  void Click(LONG col, LONG row, bool shift);

  // ---- State ----
  CVBControl* m_pControl = nullptr;
  CSpreadSheet m_sheet;
  HGLOBAL m_hData{};
  LONG m_lSelRow = 0;
  WORD m_nChartCols = 0;
  WORD m_nRows = 0;
  WORD m_nCols = 0;
  WORD m_nPixX = 96, m_nPixY = 96;
  WORD m_nCharW = 0, m_nCharH = 0;
  WORD m_cxLast = 0, m_cyLast = 0;
  LONG m_lRunFirst = 0, m_lRunLast = 0;
  LONG m_lChartFirst = 0, m_lChartLast = 0;
  WORD m_bAbsolute = 1;
  WORD m_bPredefined = 0;
  BYTE m_nGroup = 0;
  // Rows built from the shown block (the rest came from live blocks) and
  // the step between their samples.
  WORD m_nBuiltRows = 0;
  DWORD m_dwStep = 1;

  DWORD Flags(LONG col) { return static_cast<DWORD>(m_sheet.GetColItemData(col)); }
  void SetFlags(LONG col, DWORD flags) { m_sheet.SetColItemData(col, static_cast<LONG>(flags)); }
  // The text of a cell ("" when empty).
  std::string CellText(LONG col, LONG row);
  // The time-stamp text of a sample time in local time; empty when local
  // time rejects it.
  static std::string TimeText(DWORD time);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnInitialUpdate() override;

  void BuildColumns(HGLOBAL block);
  void SetColumn(LONG col, const std::string& text, int group, WORD kind);
  void FillRow(LONG row, DWORD sample, const BYTE* b, std::size_t size);
  void FormatCell(LONG col, LONG row, double value, WORD kind);
  void SelectGroupColumns(const std::vector<std::string>& names);
  void ApplyColumnVisibility();
  void SetColumnWidths();
  void ResendSize();
  void SelectDefaultChart();

  // listsel.cpp
  void SetCellLook(LONG col, LONG row, bool bold, COLORREF back, COLORREF text);
  void AddChartColumn(LONG col, bool extend);
  void RemoveChartColumn(LONG col);
  void RemoveAllChartColumns(LONG except);
  void SelectRun(LONG row, LONG col);
  void ClearRun(LONG row);
  void ChartLine();
  // The time of the sample in a table row: the shown block's sample for a
  // built row, the time-stamp text read back for a live one.
  DWORD RowTime(LONG row, const BYTE* b, std::size_t size);

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSheetClick(UINT id, int index, CWnd* control, void* params);
  afx_msg void OnSheetIgnored(UINT id, int index, CWnd* control, void* params);
  DECLARE_MESSAGE_MAP()
};

}  // namespace reports
