// CSpreadSheet: the programs' adapter over one hosted spreadsheet control
// ("SSPP20.VBX", class "SpreadSheet"), and CSpreadProp, its property
// references.
//
// The sheet objects of the three programs embed one adapter per control and
// bind it to the control's CVBControl (m_pControl) once the dialog data
// exchange has made it. Property accessors answer a CSpreadProp {control,
// array index, property number} that the caller reads or sets at once
// through the class library's property calls; the indexed ColWidth and
// MaxTextColWidth take the control's current Col, RowHeight and Property161
// its current Row, read when the accessor runs. The control library's
// exported functions are looked up by name at every call, with the control's
// window first; a missing library or export makes the call fail (FALSE, 0,
// -1 or null, and ExportMissing() says so), never a call through null. The
// library is loaded by the first adapter and freed with the last. Events do
// not pass through here (ON_VBXEVENT in the hosts' maps). One thread only.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win/windef.h"

class CVBControl;

// A reference to one property of a control; valid while the control lives.
struct CSpreadProp {
  CVBControl* m_pControl = nullptr;
  short m_nArrayIndex = 0;
  WORD m_nPropIndex = 0;

  // The class library's property calls with this reference's numbers;
  // without a control they fail (FALSE, 0, 0.0f, "").
  BOOL SetNum(LONG value) const;
  BOOL SetText(const char* value) const;
  BOOL SetFloat(float value) const;
  LONG GetNum() const;
  float GetFloat() const;
  CString GetText() const;
};

class CSpreadSheet {
 public:
  // Takes a reference to the control library (loading it for the first).
  CSpreadSheet();
  // Releases the kept text, then drops the library reference (freeing the
  // library with the last adapter).
  virtual ~CSpreadSheet();
  CSpreadSheet(const CSpreadSheet&) = delete;
  CSpreadSheet& operator=(const CSpreadSheet&) = delete;

  // The hosted control; null until the host binds it.
  CVBControl* m_pControl = nullptr;
  void SetControl(CVBControl* control) { m_pControl = control; }
  CVBControl* GetControl() const { return m_pControl; }

  // Any property by number (the accessors below name the ones the programs
  // use).
  CSpreadProp Prop(WORD number, short arrayIndex = 0) const;

#define CORVAN_SPREAD_PROP(name, number) \
  CSpreadProp name() const { return Prop(number); }
  CORVAN_SPREAD_PROP(FontBold, 5)
  CORVAN_SPREAD_PROP(FontItalic, 6)
  CORVAN_SPREAD_PROP(FontName, 7)
  CORVAN_SPREAD_PROP(FontSize, 8)
  CORVAN_SPREAD_PROP(FontStrikethru, 9)
  CORVAN_SPREAD_PROP(FontUnderline, 10)
  CORVAN_SPREAD_PROP(Action, 21)
  CORVAN_SPREAD_PROP(BackColor, 27)
  CORVAN_SPREAD_PROP(CellType, 29)
  CORVAN_SPREAD_PROP(Clip, 30)
  CORVAN_SPREAD_PROP(Col, 31)
  CORVAN_SPREAD_PROP(Col2, 32)
  CORVAN_SPREAD_PROP(DisplayColHeaders, 34)
  CORVAN_SPREAD_PROP(DisplayRowHeaders, 35)
  CORVAN_SPREAD_PROP(ForeColor, 38)
  CORVAN_SPREAD_PROP(Lock, 42)
  CORVAN_SPREAD_PROP(MaxCols, 43)
  CORVAN_SPREAD_PROP(MaxRows, 44)
  CORVAN_SPREAD_PROP(Position, 45)
  CORVAN_SPREAD_PROP(ReDraw, 47)
  CORVAN_SPREAD_PROP(Row, 50)
  CORVAN_SPREAD_PROP(Row2, 51)
  CORVAN_SPREAD_PROP(Property62, 62)
  CORVAN_SPREAD_PROP(Text, 63)
  CORVAN_SPREAD_PROP(TypeFloatDecimalPlaces, 74)
  CORVAN_SPREAD_PROP(TypeFloatMax, 75)
  CORVAN_SPREAD_PROP(TypeFloatMin, 76)
  CORVAN_SPREAD_PROP(TypeIntegerMax, 79)
  CORVAN_SPREAD_PROP(TypeIntegerMin, 80)
  CORVAN_SPREAD_PROP(Property83, 83)
  CORVAN_SPREAD_PROP(Property84, 84)
  CORVAN_SPREAD_PROP(Property85, 85)
  CORVAN_SPREAD_PROP(BlockMode, 91)
  CORVAN_SPREAD_PROP(Property92, 92)
  CORVAN_SPREAD_PROP(Property97, 97)
  CORVAN_SPREAD_PROP(Property98, 98)
  CORVAN_SPREAD_PROP(RowsFrozen, 101)
  CORVAN_SPREAD_PROP(ColsFrozen, 102)
  CORVAN_SPREAD_PROP(Property103, 103)
  CORVAN_SPREAD_PROP(Property117, 117)
  CORVAN_SPREAD_PROP(PrintJobName, 122)
  CORVAN_SPREAD_PROP(PrintAbortMsg, 123)
  CORVAN_SPREAD_PROP(PrintHeader, 124)
  CORVAN_SPREAD_PROP(PrintFooter, 125)
  CORVAN_SPREAD_PROP(PrintBorder, 126)
  CORVAN_SPREAD_PROP(PrintGrid, 128)
  CORVAN_SPREAD_PROP(PrintColHeaders, 129)
  CORVAN_SPREAD_PROP(PrintRowHeaders, 130)
  CORVAN_SPREAD_PROP(PrintUseDataMax, 131)
  CORVAN_SPREAD_PROP(PrintType, 132)
  CORVAN_SPREAD_PROP(PrintPageStart, 133)
  CORVAN_SPREAD_PROP(PrintPageEnd, 134)
  CORVAN_SPREAD_PROP(PrintMarginLeft, 135)
  CORVAN_SPREAD_PROP(PrintMarginTop, 136)
  CORVAN_SPREAD_PROP(PrintMarginRight, 137)
  CORVAN_SPREAD_PROP(PrintMarginBottom, 138)
  CORVAN_SPREAD_PROP(GrayAreaBackColor, 141)
  CORVAN_SPREAD_PROP(OperationMode, 153)
  CORVAN_SPREAD_PROP(DataRowCnt, 166)
  CORVAN_SPREAD_PROP(GridColor, 171)
  CORVAN_SPREAD_PROP(GridSolid, 172)
  CORVAN_SPREAD_PROP(Property174, 174)
  CORVAN_SPREAD_PROP(Property176, 176)
  CORVAN_SPREAD_PROP(GridShowHoriz, 186)
  CORVAN_SPREAD_PROP(GridShowVert, 187)
  CORVAN_SPREAD_PROP(Property190, 190)
  CORVAN_SPREAD_PROP(SortBy, 194)
  CORVAN_SPREAD_PROP(ColHidden, 200)
  CORVAN_SPREAD_PROP(CursorType, 204)
  CORVAN_SPREAD_PROP(CursorStyle, 205)
  CORVAN_SPREAD_PROP(CellBorderType, 207)
  CORVAN_SPREAD_PROP(CellBorderStyle, 208)
  CORVAN_SPREAD_PROP(CellBorderColor, 209)
  CORVAN_SPREAD_PROP(Property218, 218)
  CORVAN_SPREAD_PROP(Property219, 219)
  CORVAN_SPREAD_PROP(Property220, 220)
  CORVAN_SPREAD_PROP(Property221, 221)
  CORVAN_SPREAD_PROP(Property222, 222)
  CORVAN_SPREAD_PROP(TypeHAlign, 233)
  CORVAN_SPREAD_PROP(SelModeIndex, 245)
  CORVAN_SPREAD_PROP(SelModeSelCount, 246)
  CORVAN_SPREAD_PROP(SelModeSelected, 247)
#undef CORVAN_SPREAD_PROP

  // Indexed by the argument (the sort key number 1 to 3).
  CSpreadProp SortKeyOrder(short index) const { return Prop(192, index); }
  CSpreadProp SortKey(short index) const { return Prop(193, index); }
  CSpreadProp Property227(short index) const { return Prop(227, index); }
  // Indexed by the control's current Col (ColWidth, MaxTextColWidth) or Row
  // (RowHeight, Property161), read now.
  CSpreadProp ColWidth() const;
  CSpreadProp MaxTextColWidth() const;
  CSpreadProp RowHeight() const;
  CSpreadProp Property161() const;

  // The text of a cell, null for an empty cell; valid until the next
  // GetText on this adapter (the text the previous call gave is released
  // first).
  char* GetText(LONG col, LONG row);
  BOOL ColWidthToTwips(float width, LONG* twips);
  BOOL RowHeightToTwips(LONG row, float height, LONG* twips);
  BOOL TwipsToColWidth(LONG twips, float* width);
  BOOL GetClientArea(LONG* width, LONG* height);
  LONG GetColItemData(LONG col);
  BOOL SetColItemData(LONG col, LONG value);
  LONG GetRowItemData(LONG row);
  BOOL SetRowItemData(LONG row, LONG value);
  // The next selected row after `after` (0: from the top); 0 or less when
  // there is none.
  LONG GetMultiSelItem(LONG after);

  // TRUE when the last exported-function call could not find its function
  // (no library, or the export is missing).
  BOOL ExportMissing() const { return m_bExportMissing; }

  // The shared library reference (tests): the handle (null while not
  // loaded) and the number of live adapters.
  static HINSTANCE LibraryHandle();
  static int LibraryRefs();

 private:
  HWND Window() const;
  CSpreadProp AtCurrent(WORD number, WORD currentProp) const;
  template <class F>
  F* Lookup(const char* name);

  char* m_pText = nullptr;  // what the last GetText gave, until the next one
  BOOL m_bExportMissing = FALSE;
};
