// DRELMAX's tables over the spreadsheet control adapter (common/spreadsheet):
// CSpreadFormView, a form view (template 101: one control, id 102) with row
// operations, a caption strip and a sort on a click into the header row, the
// base of the two lists of the main window; CSpreadGrid, the adapter with the
// same operations for controls in dialogs and hidden windows. Both take
// their columns from a column layout section of drelmax.ini ("ColumnCount",
// "Col<n>" = header text, a comma, the width). Also the registration of the
// control's event names and the message box of string resources. Row texts
// are tab-separated fields for columns 1, 2, ...; row 0 is the header row.
// One thread only.
#pragma once

#include <string>

#include "common/spreadsheet.h"
#include "platform/afx/formview.h"
#include "platform/afx/vbxhost.h"

namespace drelmax {

constexpr UINT IDD_SPREADFORM = 101;
constexpr UINT IDC_SPREAD = 102;

// The event codes of the spreadsheet control's events, registered before
// the application starts.
extern const UINT SS_CLICK, SS_DBLCLICK, SS_RIGHTCLICK, SS_CHANGE, SS_DRAWITEM, SS_ENTERROW, SS_SELCHANGE,
    SS_BLOCKSELECTED, SS_KEYDOWN, SS_LEAVECELL, SS_LEAVEROW;
// Registers the names again (the same codes); the static initialiser does it.
void RegisterSpreadEvents();

// A message box whose text and caption are string resources, owned by wnd.
int ShowMessage(CWnd* wnd, UINT text_id, UINT caption_id, UINT style);

// Header text and width of one "Col<n>" value.
struct ColumnLayout {
  std::string header;
  LONG width = 0;
};
ColumnLayout ParseColumn(const char* value);

}  // namespace drelmax

class CSpreadFormView : public CFormView {
 public:
  // Binds control 102, sets the sheet's look and loads the layout section
  // (file id 2000: drelmax.ini).
  void InitSheet(UINT file_id, const char* section);
  // Deletes all rows at once and forgets the sort column.
  void ClearSheet();
  LONG FindRowByText(LONG column, const char* text);
  // The cell's text ("" when empty), valid until the next call.
  const char* GetCellText(LONG column, LONG row);
  // The number of data rows less one.
  LONG LastRowIndex();
  void SortByColumn(LONG column);

  virtual int AddRow(const char* text, LONG* row);
  virtual int SetRowText(LONG row, const char* text);
  virtual int SetRowData(LONG row, LONG value);
  virtual LONG GetRowData(LONG row);
  virtual void DeselectAll();
  virtual void RemoveAllRows();
  virtual void DeleteRow(LONG row);
  virtual void GetTitle(CString& title) = 0;

  CSpreadSheet& Sheet() { return m_Sheet; }
  CVBControl* Control() const { return m_pSpread; }
  LONG SortColumn() const { return m_nSortCol; }

 protected:
  CSpreadFormView();

  void DoDataExchange(CDataExchange* dx) override;
  virtual void LoadColumnLayout(UINT file_id, const char* section);

  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  afx_msg void OnClick(UINT id, int index, CWnd* control, void* params);
  afx_msg void OnNothing(UINT id, int index, CWnd* control, void* params);
  DECLARE_MESSAGE_MAP()

  CVBControl* m_pSpread = nullptr;
  CSpreadSheet m_Sheet;
  LONG m_nSortCol = 0;
  LONG m_nHeaderRow = 0;
  int m_cxVScroll = 0;
  int m_cyHScroll = 0;

 private:
  CVBControl* FindControl();
  bool m_bPlaced = false;
  POINT m_ptControl{};  // the control's place as the template puts it
};

class CSpreadGrid : public CSpreadSheet {
 public:
  CSpreadGrid() = default;

  void InitGrid(CVBControl* control, LONG operation_mode, UINT file_id, UINT section_id);
  int AddRow(LONG* row, const char* text);

  virtual void LoadColumnLayout(UINT file_id, UINT section_id);
  virtual void DeleteRow(LONG row);
  virtual void RemoveAllRows();
  virtual int SetRowText(LONG row, const char* text);
  virtual void SortByColumn(LONG column);

  LONG SortColumn() const { return m_nSortCol; }

 private:
  LONG m_nSortCol = 0;
};
