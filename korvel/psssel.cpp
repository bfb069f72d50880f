// The sheet's selection and the control's events: cell marks, the selected
// row, column or cell shown by the cells' look (the control's own selection
// is not used), sorting by a double-clicked header, and the view's
// callbacks for right-clicks and owner-drawn cells. The form view hands the
// events' argument blocks here unchanged (pointers, last argument first).
#include <cstring>

#include "korvel/pss.h"
#include "platform/afx/vbxhost.h"

namespace {

// Turns the control's click events into a selection that the sheet paints itself, cell by cell.
// OnClick passes the cell to UpdateSelection, which uses m_selRow and m_selCol to take the old
// look away, paints the new one and then stores the new position; 0 means nothing is selected. The
// sheet flags decide whether a row, a column or a single cell is chosen, and in cell mode only
// cells marked beforehand can be. OnDrawItem passes the same position to the view's callback,
// because the painting here skips owner-drawn columns.
constexpr const char* kFile = "pss.cpp";
constexpr COLORREF kNormalBack = 0xC0C0C0;
constexpr COLORREF kSelectedBack = 0x9B9B9B;
constexpr COLORREF kSelectedText = 0xFFFFFF;
constexpr LONG kMarksLimit = 32768;

// The argument blocks: "CLICK" / "DBLCLICK" (col, row); "RIGHTCLICK"
// (code, col, row, x, y); "DRAWITEM" (col, row, dc, left, top, right,
// bottom, style). Index 0 is the last argument.
LONG ClickRow(void* p) { return AfxEventParam<LONG>(p, 0); }
LONG ClickCol(void* p) { return AfxEventParam<LONG>(p, 1); }

}  // namespace

// ---- Cell marks ------------------------------------------------------------------------------

int CPssSheet::MarkCell(LONG row, LONG col) {
  if (row < 1 || col < 1 || row > MaxRows() || col > MaxCols()) return 0;
  if (!m_marks) {
    const LONG rows = MaxRows(), cols = MaxCols();
    // The block takes one byte per cell and must stay below 32768: 254 rows of 129 columns (32766)
    // fit, 255 rows (32895) are refused.
    if (rows * cols >= kMarksLimit) return 0;
    m_hMarks = hAllocMem(CVM_PRIVATE, static_cast<DWORD>(rows * cols), kFile, __LINE__);
    if (!m_hMarks) return 0;
    m_marks = static_cast<BYTE*>(lpLockMem(m_hMarks, kFile, __LINE__));
    if (!m_marks) {
      vFreeMem(m_hMarks, kFile, __LINE__);
      // FreeCellMarks goes by the handle, so it must not keep a freed one; with both members
      // empty, the next call tries again.
      m_hMarks = HGLOBAL{};
      return 0;
    }
    m_markRows = rows;
    m_markCols = cols;
  }
  // The block keeps the size of the sheet it was made for.
  if (row > m_markRows || col > m_markCols) return 0;
  // Rows lie one after another: with 10 columns, row 3, column 4 is byte 23. The stored column
  // count is used, so the places hold even if the sheet's size changes.
  m_marks[(row - 1) * m_markCols + (col - 1)] = 1;
  return 1;
}

BYTE CPssSheet::IsCellMarked(LONG row, LONG col) const {
  // Without a block no cell counts as marked, so a sheet in cell mode selects nothing until
  // MarkCell has been called.
  if (!m_marks || row < 1 || col < 1 || row > m_markRows || col > m_markCols) return 0;
  return m_marks[(row - 1) * m_markCols + (col - 1)];
}

// After a resize, call this and mark the cells again: the next MarkCell makes a block of the
// sheet's new size.
void CPssSheet::FreeCellMarks() {
  if (!m_hMarks) return;
  vUnlockMem(m_hMarks, kFile, __LINE__);
  vFreeMem(m_hMarks, kFile, __LINE__);
  m_hMarks = HGLOBAL{};
  m_marks = nullptr;
  m_markRows = m_markCols = 0;
}

// ---- Selection -------------------------------------------------------------------------------

LONG CPssSheet::GetSelectedRow(WORD* out) const {
  const LONG row = (m_flags & SHEET_SELROW) ? m_selRow : 0;
  if (out) *out = static_cast<WORD>(row);
  return row;
}

void CPssSheet::GetSelection(LONG* row, LONG* col) const {
  LONG r = 0, c = 0;
  // In row mode UpdateSelection stores the clicked column too, but it's reported only if the flags
  // select columns or cells.
  if (m_flags & SHEET_SELROW) r = m_selRow;
  if (m_flags & SHEET_SELCOL) c = m_selCol;
  if (m_flags & SHEET_SELCELL) {
    r = m_selRow;
    c = m_selCol;
  }
  if (row) *row = r;
  if (col) *col = c;
}

BOOL CPssSheet::IsHeaderCell(LONG row, LONG col, int* out) const {
  const int header = HeaderCell(row, col) ? 1 : 0;
  if (out) *out = header;
  return header;
}

// Works on the control's current cell, so the caller sets Row and Col first; the arguments only
// serve the header test.
void CPssSheet::SetLook(LONG row, LONG col, bool selected) {
  (void)col;
  const CSpreadSheet& a = m_adapter;
  (void)row;
  if (selected) {
    a.FontBold().SetNum(1);
    a.BackColor().SetNum(static_cast<LONG>(kSelectedBack));
    a.ForeColor().SetNum(static_cast<LONG>(kSelectedText));
  } else {
    // Header cells stay bold when deselected. The colours go back to fixed grey and black, not to
    // what the cell had before.
    a.FontBold().SetNum(HeaderCell(row, col) ? 1 : 0);
    a.BackColor().SetNum(static_cast<LONG>(kNormalBack));
    a.ForeColor().SetNum(0);
  }
}

// Kind 1 paints a column from row 2 down, leaving its header alone; kind 0 paints a whole row and
// kind 2 the one cell at row and col.
void CPssSheet::PaintSelection(int kind, LONG row, LONG col) {
  const CSpreadSheet& a = m_adapter;
  if (kind == 1) {
    if (Kind(col) == PSS_KIND_OWNERDRAW) return;
    a.Col().SetNum(col);
    const LONG rows = MaxRows();
    for (LONG r = 2; r <= rows; ++r) {
      a.Row().SetNum(r);
      SetLook(r, col, true);
    }
    return;
  }
  a.Row().SetNum(row);
  const LONG cols = MaxCols();
  for (LONG k = 1; k <= cols; ++k) {
    if (Kind(k) == PSS_KIND_OWNERDRAW) continue;
    if (kind == 0 || k == col) {
      a.Col().SetNum(k);
      SetLook(row, k, true);
    }
  }
}

// Finds the old selection in m_selRow and m_selCol, so it must run before they change. Any kind
// but 1 resets the whole row, which covers a single selected cell as well.
void CPssSheet::ClearSelectionLook(int kind) {
  const CSpreadSheet& a = m_adapter;
  if (kind == 1) {
    if (!m_selCol || Kind(m_selCol) == PSS_KIND_OWNERDRAW) return;
    a.Col().SetNum(m_selCol);
    const LONG rows = MaxRows();
    for (LONG r = 2; r <= rows; ++r) {
      a.Row().SetNum(r);
      SetLook(r, m_selCol, false);
    }
    return;
  }
  if (!m_selRow) return;
  a.Row().SetNum(m_selRow);
  const LONG cols = MaxCols();
  for (LONG k = 1; k <= cols; ++k) {
    if (Kind(k) == PSS_KIND_OWNERDRAW) continue;
    a.Col().SetNum(k);
    SetLook(m_selRow, k, false);
  }
}

void CPssSheet::UpdateSelection(LONG row, LONG col) {
  if (!(m_flags & (SHEET_SELCOL | SHEET_SELROW | SHEET_SELCELL)) || row == 0 || col == 0) return;
  if ((m_flags & SHEET_SELCELL) && !IsCellMarked(row, col)) return;
  if ((m_flags & SHEET_SELROW) && (m_flags & SHEET_SELCOL)) {
    // The corner heads both a row and a column, so a click there changes nothing.
    if (row == 1 && col == 1) return;
    if (row == 1) {  // a column header
      // The old row is cleared before the column is painted; the other way round, the cell where
      // they cross would lose its new look.
      if (m_selRow) ClearSelectionLook(0);
      if (col != m_selCol) {
        if (m_selCol) ClearSelectionLook(1);
        PaintSelection(1, row, col);
        m_selCol = col;
      } else {
        // A second click on the selected header takes the selection away.
        ClearSelectionLook(1);
        m_selCol = 0;
      }
      m_selRow = 0;
      return;
    }
    if (m_selCol) ClearSelectionLook(1);
    if (row != m_selRow) {
      if (m_selRow) ClearSelectionLook(0);
      PaintSelection(0, row, col);
      m_selRow = row;
      m_selCol = 0;
    } else {
      ClearSelectionLook(0);
      m_selRow = m_selCol = 0;
    }
    return;
  }
  if (!(m_flags & SHEET_SELCELL) && (!(m_flags & SHEET_SELROW) || row == 1)) return;
  // In row mode any cell of the selected row counts as the same: a click on row 5, column 2 and
  // then on column 6 deselects the row. In cell mode the second click moves the selection.
  const bool same = (m_flags & SHEET_SELROW) ? row == m_selRow : (row == m_selRow && col == m_selCol);
  ClearSelectionLook(0);
  if (!same) {
    PaintSelection((m_flags & SHEET_SELROW) ? 0 : 2, row, col);
    m_selRow = row;
    m_selCol = col;
  } else {
    m_selRow = m_selCol = 0;
  }
}

// ---- Events ----------------------------------------------------------------------------------

void CPssSheet::OnClick(void* params) {
  if (!params || !(m_flags & (SHEET_SELCOL | SHEET_SELROW | SHEET_SELCELL))) return;
  // Redrawing is off while many cells change one by one, and every path through UpdateSelection
  // comes back to switch it on again.
  m_adapter.ReDraw().SetNum(0);
  UpdateSelection(ClickRow(params), ClickCol(params));
  m_adapter.ReDraw().SetNum(1);
}

void CPssSheet::OnDblClick(void* params) {
  if (!params || ClickRow(params) != 1) return;
  const LONG col = ClickCol(params);
  m_adapter.ReDraw().SetNum(0);
  // Double-clicks on column 3 give toggle 0, 1, 0 and so on; another column starts at 0 again. A
  // last column of 0 means nothing has been sorted yet.
  if (m_lastSorted != 0 && static_cast<DWORD>(col) == m_lastSorted) m_sortToggle = m_sortToggle ? 0 : 1;
  else m_sortToggle = 0;
  SortByColumn(col, m_sortToggle);
  m_lastSorted = static_cast<WORD>(col);
  m_adapter.ReDraw().SetNum(1);
}

short CPssSheet::OnRightClick(void* params) {
  if (!params || !m_rightClick) return 0;
  const short y = AfxEventParam<short>(params, 0);
  const short x = AfxEventParam<short>(params, 1);
  const LONG row = AfxEventParam<LONG>(params, 2);
  const LONG col = AfxEventParam<LONG>(params, 3);
  const short code = AfxEventParam<short>(params, 4);
  // The event gives twips: x 1500 at 96 dpi becomes pixel 100.
  POINT pt{static_cast<int>(static_cast<LONG>(x) * PssDisplayDpi(true) / 1440),
           static_cast<int>(static_cast<LONG>(y) * PssDisplayDpi(false) / 1440)};
  return m_rightClick(static_cast<WORD>(row), static_cast<WORD>(col), &pt, code, m_context);
}

void CPssSheet::OnDrawItem(void* params) {
  if (!params || !m_draw || m_printing) return;
  // Index 0, the style, isn't read, so the cell's edges start at 1.
  const short bottom = AfxEventParam<short>(params, 1);
  const short right = AfxEventParam<short>(params, 2);
  const short top = AfxEventParam<short>(params, 3);
  const short left = AfxEventParam<short>(params, 4);
  const HDC dc = AfxEventParam<HDC>(params, 5);
  const LONG row = AfxEventParam<LONG>(params, 6);
  const LONG col = AfxEventParam<LONG>(params, 7);
  int dpiX = 96, dpiY = 96;
  // The resolution comes from the device being drawn on, not from the display as for right-clicks;
  // 96 is kept if no memory context can be made.
  if (HDC mem = CreateCompatibleDC(dc)) {
    dpiX = GetDeviceCaps(mem, LOGPIXELSX);
    dpiY = GetDeviceCaps(mem, LOGPIXELSY);
    DeleteDC(mem);
  }
  // Twips become whole pixels, cut off: at 96 dpi, 720 gives 48 and 1447 gives 96.
  const RECT cell{static_cast<int>(left * dpiX / 1440), static_cast<int>(top * dpiY / 1440),
                  static_cast<int>(right * dpiX / 1440), static_cast<int>(bottom * dpiY / 1440)};
  m_draw(static_cast<WORD>(row), static_cast<WORD>(col), dc, &cell, static_cast<WORD>(m_selRow),
         static_cast<WORD>(m_selCol), m_context);
}
