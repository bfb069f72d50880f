// The property and event table of the control "SpreadSheet", and reading
// and setting each property.
//
// Properties are numbered 0 to 250; 14, 228, 235, 236 and 248 do not exist.
// A property without a name here ("Property92") keeps whatever was set and
// answers it; the ones set on cells (62, 83, 84, 85, 218 to 222) are kept
// with each cell's look. Indexed: ColWidth and MaxTextColWidth by column,
// RowHeight by row (-1: every one, and the default for new ones), SortKey
// and SortKeyOrder by key number 1 to 3, 161 and 227 by any index; every
// other property ignores the array index. CursorStyle is kept per CursorType.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/vbx/spread.h"

namespace vbx {
namespace {

// Describes the control in tables and carries out reads and writes of its properties. Props joins
// the named rows with generated names for the other numbers, and SpreadClass hands that list out
// with the events. DoGet and DoSet split the work by IsCellProp: cell looks go through GetCellProp
// and SetCellProp, the rest to members of the sheet or, without a case of their own, to the
// general store. Col, Row and the block settings must be set before a property that works on
// cells, since they choose the target. revision_ counts changes, and DoSet compares it to decide
// whether to call the change hook.
constexpr EventArgDesc kColRow[] = {{"Col", ArgType::Long}, {"Row", ArgType::Long}};
constexpr EventArgDesc kRightClick[] = {{"ClickType", ArgType::Short},
                                        {"Col", ArgType::Long},
                                        {"Row", ArgType::Long},
                                        {"MouseX", ArgType::Short},
                                        {"MouseY", ArgType::Short}};
constexpr EventArgDesc kKeyDown[] = {{"KeyCode", ArgType::Short}, {"Shift", ArgType::Short}};
// PaintCells fills its argument array in this order. The four edges are twips and Short, which is
// why PixelsToTwips limits them to 16 bits.
constexpr EventArgDesc kDrawItem[] = {{"Col", ArgType::Long},    {"Row", ArgType::Long},   {"hDC", ArgType::Hdc},
                                      {"Left", ArgType::Short},  {"Top", ArgType::Short},  {"Right", ArgType::Short},
                                      {"Bottom", ArgType::Short}, {"Style", ArgType::Long}};
constexpr EventArgDesc kEnterRow[] = {{"Row", ArgType::Long}, {"RowIsNew", ArgType::Short}};
constexpr EventArgDesc kSelChange[] = {{"BlockCol", ArgType::Long},  {"BlockRow", ArgType::Long},
                                       {"BlockCol2", ArgType::Long}, {"BlockRow2", ArgType::Long},
                                       {"CurCol", ArgType::Long},    {"CurRow", ArgType::Long}};
constexpr EventArgDesc kBlockSelected[] = {{"BlockCol", ArgType::Long},
                                           {"BlockRow", ArgType::Long},
                                           {"BlockCol2", ArgType::Long},
                                           {"BlockRow2", ArgType::Long}};
constexpr EventArgDesc kLeaveCell[] = {{"Col", ArgType::Long},
                                       {"Row", ArgType::Long},
                                       {"NewCol", ArgType::Long},
                                       {"NewRow", ArgType::Long},
                                       {"Cancel", ArgType::Short}};
constexpr EventArgDesc kLeaveRow[] = {{"Row", ArgType::Long},          {"RowWasLast", ArgType::Short},
                                      {"RowChanged", ArgType::Short},   {"AllCellsHaveData", ArgType::Short},
                                      {"NewRow", ArgType::Long},        {"NewRowIsLast", ArgType::Short},
                                      {"Cancel", ArgType::Short}};

// The names are the ones given to Fire, as in Fire("DRAWITEM", ...), so a name changed here must
// change there too.
constexpr EventDesc kEvents[] = {
    {"CLICK", kColRow},          {"DBLCLICK", kColRow},   {"RIGHTCLICK", kRightClick},
    {"KEYDOWN", kKeyDown},       {"CHANGE", kColRow},     {"DRAWITEM", kDrawItem},
    {"ENTERROW", kEnterRow},     {"SELCHANGE", kSelChange}, {"BLOCKSELECTED", kBlockSelected},
    {"LEAVECELL", kLeaveCell},   {"LEAVEROW", kLeaveRow},
};

struct Named {
  WORD index;
  const char* name;
  // Decides which alternative of Value the setters expect: float for Real, std::string for Text,
  // and LONG for the yes/no, number, choice and colour types.
  PropType type;
  BYTE flags;
};

// Any has no alias: the two rows that need it spell it out, and Props gives it to numbers without
// a row.
constexpr PropType B = PropType::Bool, S = PropType::Short, L = PropType::Long, E = PropType::Enum,
                   C = PropType::Color, R = PropType::Real, T = PropType::Text;

// Rows called "PropertyN" are here for their type or flags, not for a name. Those kept with a
// cell's look must be Long because SetCellProp reads them as LONG; 161 and 227 need kPropArray, or
// DoGet and SetProperty would drop their index. A number should have one row, since the search
// stops at the first match.
constexpr Named kNamed[] = {
    {5, "FontBold", B, 0},
    {6, "FontItalic", B, 0},
    {7, "FontName", T, 0},
    {8, "FontSize", R, 0},
    {9, "FontStrikethru", B, 0},
    {10, "FontUnderline", B, 0},
    {21, "Action", S, kPropWriteOnly},
    {27, "BackColor", C, 0},
    {29, "CellType", E, 0},
    {30, "Clip", T, 0},
    {31, "Col", L, 0},
    {32, "Col2", L, 0},
    {33, "ColWidth", R, kPropArray},
    {34, "DisplayColHeaders", B, 0},
    {35, "DisplayRowHeaders", B, 0},
    {38, "ForeColor", C, 0},
    {42, "Lock", B, 0},
    {43, "MaxCols", L, 0},
    {44, "MaxRows", L, 0},
    {45, "Position", E, 0},
    {47, "ReDraw", B, 0},
    {50, "Row", L, 0},
    {51, "Row2", L, 0},
    {52, "RowHeight", R, kPropArray},
    {62, "Property62", L, 0},
    {63, "Text", T, 0},
    {74, "TypeFloatDecimalPlaces", S, 0},
    {75, "TypeFloatMax", T, 0},
    {76, "TypeFloatMin", T, 0},
    {79, "TypeIntegerMax", L, 0},
    {80, "TypeIntegerMin", L, 0},
    {83, "Property83", L, 0},
    {84, "Property84", L, 0},
    {85, "Property85", L, 0},
    {91, "BlockMode", B, 0},
    {101, "RowsFrozen", L, 0},
    {102, "ColsFrozen", L, 0},
    {122, "PrintJobName", T, 0},
    {123, "PrintAbortMsg", T, 0},
    {124, "PrintHeader", T, 0},
    {125, "PrintFooter", T, 0},
    {126, "PrintBorder", B, 0},
    {128, "PrintGrid", B, 0},
    {129, "PrintColHeaders", B, 0},
    {130, "PrintRowHeaders", B, 0},
    {131, "PrintUseDataMax", B, 0},
    {132, "PrintType", E, 0},
    {133, "PrintPageStart", L, 0},
    {134, "PrintPageEnd", L, 0},
    {135, "PrintMarginLeft", L, 0},
    {136, "PrintMarginTop", L, 0},
    {137, "PrintMarginRight", L, 0},
    {138, "PrintMarginBottom", L, 0},
    {141, "GrayAreaBackColor", C, 0},
    {153, "OperationMode", E, 0},
    {161, "Property161", PropType::Any, kPropArray},
    {163, "MaxTextColWidth", R, kPropReadOnly | kPropArray},
    {166, "DataRowCnt", L, kPropReadOnly},
    {171, "GridColor", C, 0},
    {172, "GridSolid", B, 0},
    {186, "GridShowHoriz", B, 0},
    {187, "GridShowVert", B, 0},
    {192, "SortKeyOrder", E, kPropArray},
    {193, "SortKey", L, kPropArray},
    {194, "SortBy", E, 0},
    {200, "ColHidden", B, 0},
    {204, "CursorType", E, 0},
    {205, "CursorStyle", E, 0},
    {207, "CellBorderType", S, 0},
    {208, "CellBorderStyle", E, 0},
    {209, "CellBorderColor", C, 0},
    {218, "Property218", L, 0},
    {219, "Property219", L, 0},
    {220, "Property220", L, 0},
    {221, "Property221", L, 0},
    {222, "Property222", L, 0},
    {227, "Property227", PropType::Any, kPropArray},
    {233, "TypeHAlign", E, 0},
    {245, "SelModeIndex", L, 0},
    {246, "SelModeSelCount", L, kPropReadOnly},
    {247, "SelModeSelected", B, 0},
};

// Leaving these out shifts the list: property 15 stands at position 14. A descriptor has to be
// found by its index member, not by its position.
constexpr WORD kAbsent[] = {14, 228, 235, 236, 248};

const std::vector<PropDesc>& Props() {
  // Built on the first call and kept for the life of the program, so SpreadClass can refer to it.
  static const std::vector<PropDesc> props = [] {
    std::vector<PropDesc> v;
    for (WORD i = 0; i <= sp::Last; ++i) {
      if (std::find(std::begin(kAbsent), std::end(kAbsent), i) != std::end(kAbsent)) continue;
      auto named = std::find_if(std::begin(kNamed), std::end(kNamed), [i](const Named& n) { return n.index == i; });
      if (named != std::end(kNamed))
        v.push_back({i, named->name, named->type, named->flags});
      else
        v.push_back({i, "Property" + std::to_string(i), PropType::Any, 0});
    }
    return v;
  }();
  return props;
}

// Index of a cell setting without a name in CellStyle::extra, -1 if none.
int ExtraSlot(WORD prop) {
  // The position in kCellExtraProps is also the position in CellStyle::extra, so reordering one
  // changes the meaning of the other.
  for (std::size_t i = 0; i < kCellExtraProps.size(); ++i)
    if (kCellExtraProps[i] == prop) return static_cast<int>(i);
  return -1;
}

// std::get throws std::bad_variant_access for another alternative, so the value must already have
// the type given in the table.
LONG Num(const Value& v) { return std::get<LONG>(v); }

// Takes a finite number with spaces around it and an optional '+', which from_chars itself does
// not accept: " +2.5 " gives 2.5. Empty or blank text fails, and so does anything left over. `out`
// may be written even then ("12abc" leaves 12 in it), so look at the answer first.
bool ParseDouble(const std::string& text, double& out) {
  std::size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  std::size_t e = text.find_last_not_of(' ') + 1;
  const char* first = text.data() + b;
  if (*first == '+') ++first;
  auto [end, ec] = std::from_chars(first, text.data() + e, out);
  return ec == std::errc() && end == text.data() + e && std::isfinite(out);
}

std::string FormatDouble(double d) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

bool InRange(LONG v, LONG lo, LONG hi) { return v >= lo && v <= hi; }

}  // namespace

const ClassDesc& SpreadClass() {
  static const ClassDesc cls{"SSPP20.VBX", "SpreadSheet", Props(), kEvents, sp::Action};
  return cls;
}

// The value a property has before it is set. The alternative matters as much as the value: a Real
// one must answer a float and a Text one a string, or the typed std::get on it would throw.
Value SpreadDefault(WORD prop) {
  switch (prop) {
    case sp::ReDraw:
    case sp::DisplayColHeaders:
    case sp::DisplayRowHeaders:
    case sp::GridSolid:
    case sp::GridShowHoriz:
    case sp::GridShowVert:
    case sp::PrintBorder:
    case sp::PrintGrid:
    case sp::PrintColHeaders:
    case sp::PrintRowHeaders:
    case sp::PrintUseDataMax:
    case sp::PrintPageStart:
    case sp::PrintPageEnd:
    case sp::CellBorderStyle:
      return LONG{1};
    case sp::GridColor:
      return LONG{0xC0C0C0};
    case sp::GrayAreaBackColor:
      return LONG{0x808080};
    default:
      break;
  }
  // Properties without a row in kNamed fall through to LONG 0, as do the named numbers, choices
  // and colours not listed above.
  auto named = std::find_if(std::begin(kNamed), std::end(kNamed), [prop](const Named& n) { return n.index == prop; });
  if (named != std::end(kNamed) && named->type == PropType::Text) return std::string();
  if (named != std::end(kNamed) && named->type == PropType::Real) return 0.0f;
  return LONG{0};
}

// ---- Cell looks -----------------------------------------------------------------

int SpreadSheet::GetCellProp(WORD prop, Value& out) const {
  // Reads one cell, the current one, even when a block is set; writing goes to whatever CellTarget
  // answers. Either coordinate may be -1, as SetProperty accepts that.
  const CellStyle& s = StyleAt(col_, row_);
  switch (prop) {
    case sp::FontBold: out = LONG{(s.fontFlags & kFontBold) ? 1 : 0}; break;
    case sp::FontItalic: out = LONG{(s.fontFlags & kFontItalic) ? 1 : 0}; break;
    case sp::FontStrikethru: out = LONG{(s.fontFlags & kFontStrike) ? 1 : 0}; break;
    case sp::FontUnderline: out = LONG{(s.fontFlags & kFontUnderline) ? 1 : 0}; break;
    case sp::FontName: out = FontName(s.font); break;
    case sp::FontSize: out = s.fontSize; break;
    case sp::BackColor: out = static_cast<LONG>(s.backColor); break;
    case sp::ForeColor: out = static_cast<LONG>(s.foreColor); break;
    case sp::CellType: out = LONG{s.cellType}; break;
    case sp::Lock: out = LONG{s.lock}; break;
    case sp::TypeHAlign: out = LONG{s.hAlign}; break;
    case sp::TypeFloatDecimalPlaces: out = LONG{s.floatDecimals}; break;
    case sp::TypeFloatMax: out = FormatDouble(s.floatMax); break;
    case sp::TypeFloatMin: out = FormatDouble(s.floatMin); break;
    case sp::TypeIntegerMax: out = s.intMax; break;
    case sp::TypeIntegerMin: out = s.intMin; break;
    default: {
      // Numbers without a case above are looked up among the unnamed cell settings; one that is
      // not there either is no cell property.
      int slot = ExtraSlot(prop);
      if (slot < 0) return kErrNoProperty;
      out = s.extra[static_cast<std::size_t>(slot)];
    }
  }
  return kOk;
}

int SpreadSheet::SetCellProp(WORD prop, const Value& v) {
  // The switch checks the value and stores the edit here, and Restyle applies it at the end. An
  // invalid value therefore returns before any look is touched, and a block is changed completely
  // or not at all as far as that check goes.
  std::function<void(CellStyle&)> change;
  auto flag = [&](BYTE bit) {
    bool on = Num(v) != 0;
    // Captures are by value because `bit` and `on` are gone when the edit runs. Touching one bit
    // leaves the other font settings of each look alone, so a block of mixed fonts can be made
    // bold without losing its italics.
    change = [bit, on](CellStyle& s) { s.fontFlags = static_cast<BYTE>(on ? (s.fontFlags | bit) : (s.fontFlags & ~bit)); };
  };
  switch (prop) {
    case sp::FontBold: flag(kFontBold); break;
    case sp::FontItalic: flag(kFontItalic); break;
    case sp::FontStrikethru: flag(kFontStrike); break;
    case sp::FontUnderline: flag(kFontUnderline); break;
    case sp::FontName: {
      // Looks hold a number for the face, not its text; FontName turns it back when reading and
      // painting.
      WORD font = InternFont(std::get<std::string>(v));
      change = [font](CellStyle& s) { s.font = font; };
      break;
    }
    case sp::FontSize: {
      float size = std::get<float>(v);
      // Written as a negated range so that NaN, for which both comparisons are false, is refused
      // too.
      if (!(size > 0.0f && size <= 1000.0f)) return kErrInvalidValue;
      change = [size](CellStyle& s) { s.fontSize = size; };
      break;
    }
    case sp::BackColor: {
      COLORREF c = static_cast<COLORREF>(Num(v));
      change = [c](CellStyle& s) { s.backColor = c; };
      break;
    }
    case sp::ForeColor: {
      COLORREF c = static_cast<COLORREF>(Num(v));
      change = [c](CellStyle& s) { s.foreColor = c; };
      break;
    }
    case sp::CellType: {
      LONG t = Num(v);
      if (!InRange(t, 0, 20)) return kErrInvalidValue;
      change = [t](CellStyle& s) { s.cellType = static_cast<BYTE>(t); };
      break;
    }
    case sp::Lock: {
      BYTE on = Num(v) ? 1 : 0;
      change = [on](CellStyle& s) { s.lock = on; };
      break;
    }
    case sp::TypeHAlign: {
      LONG a = Num(v);
      // 0 to 2 are the values accepted for the alignment that DrawText receives when painting.
      if (!InRange(a, 0, 2)) return kErrInvalidValue;
      change = [a](CellStyle& s) { s.hAlign = static_cast<BYTE>(a); };
      break;
    }
    case sp::TypeFloatDecimalPlaces: {
      LONG d = Num(v);
      // Shown uses this number as the count of decimals when it paints a float cell.
      if (!InRange(d, 0, 15)) return kErrInvalidValue;
      change = [d](CellStyle& s) { s.floatDecimals = static_cast<BYTE>(d); };
      break;
    }
    case sp::TypeFloatMax:
    case sp::TypeFloatMin: {
      double d = 0;
      // The float limits travel as text, unlike the integer limits. They are not compared with
      // each other, so either may be set first.
      if (!ParseDouble(std::get<std::string>(v), d)) return kErrInvalidValue;
      bool max = prop == sp::TypeFloatMax;
      change = [d, max](CellStyle& s) { (max ? s.floatMax : s.floatMin) = d; };
      break;
    }
    case sp::TypeIntegerMax:
    case sp::TypeIntegerMin: {
      LONG n = Num(v);
      bool max = prop == sp::TypeIntegerMax;
      change = [n, max](CellStyle& s) { (max ? s.intMax : s.intMin) = n; };
      break;
    }
    default: {
      int slot = ExtraSlot(prop);
      if (slot < 0) return kErrNoProperty;
      LONG n = Num(v);
      change = [slot, n](CellStyle& s) { s.extra[static_cast<std::size_t>(slot)] = n; };
    }
  }
  // Reached with `change` filled in: each case above either sets it or returns.
  Restyle(CellTarget(), change);
  return kOk;
}

namespace {
// Must name the same properties as the cases of GetCellProp and SetCellProp. One left out here
// would go to the general store instead, and setting it would no longer alter a cell's look.
bool IsCellProp(WORD prop) {
  switch (prop) {
    case sp::FontBold: case sp::FontItalic: case sp::FontName: case sp::FontSize: case sp::FontStrikethru:
    case sp::FontUnderline: case sp::BackColor: case sp::ForeColor: case sp::CellType: case sp::Lock:
    case sp::TypeHAlign: case sp::TypeFloatDecimalPlaces: case sp::TypeFloatMax: case sp::TypeFloatMin:
    case sp::TypeIntegerMax: case sp::TypeIntegerMin:
      return true;
    default:
      return ExtraSlot(prop) >= 0;
  }
}
}  // namespace

// ---- Reading ---------------------------------------------------------------------

int SpreadSheet::DoGet(const PropDesc& p, int arrayIndex, Value& out) {
  if (IsCellProp(p.index)) return GetCellProp(p.index, out);
  switch (p.index) {
    case sp::Clip: out = ClipText(); return kOk;
    case sp::Col: out = col_; return kOk;
    case sp::Col2: out = col2_; return kOk;
    case sp::Row: out = row_; return kOk;
    case sp::Row2: out = row2_; return kOk;
    // Flags are answered as LONG 0 or 1, since Value is read as LONG for Bool properties.
    case sp::BlockMode: out = LONG{blockMode_ ? 1 : 0}; return kOk;
    case sp::MaxCols: out = maxCols(); return kOk;
    case sp::MaxRows: out = maxRows(); return kOk;
    // Like the cell looks, the text is read from the current cell alone, while setting it goes to
    // CellTarget.
    case sp::Text: out = CellText(col_, row_); return kOk;
    case sp::RowsFrozen: out = rowsFrozen_; return kOk;
    case sp::ColsFrozen: out = colsFrozen_; return kOk;
    case sp::OperationMode: out = opMode_; return kOk;
    case sp::DataRowCnt: out = DataRowCount(); return kOk;
    case sp::SelModeSelCount: out = SelectedCount(); return kOk;
    case sp::SelModeIndex: out = NextSelectedRow(0); return kOk;
    // Uses Row for its target, as ColHidden below uses Col; the array index plays no part in
    // either.
    case sp::SelModeSelected: out = LONG{IsRowSelected(row_) ? 1 : 0}; return kOk;
    case sp::ColHidden: out = LONG{ColHidden(col_) ? 1 : 0}; return kOk;
    case sp::ColWidth:
      // -1 answers the default width, 0 the header column, and anything beyond MaxCols is a bad
      // index.
      if (arrayIndex == -1) out = defaultColWidth_;
      else if (InRange(arrayIndex, 0, maxCols())) out = ColWidth(arrayIndex);
      else return kErrBadArrayIndex;
      return kOk;
    case sp::RowHeight:
      if (arrayIndex == -1) out = defaultRowHeight_;
      else if (InRange(arrayIndex, 0, maxRows())) out = RowHeight(arrayIndex);
      else return kErrBadArrayIndex;
      return kOk;
    case sp::MaxTextColWidth:
      if (!InRange(arrayIndex, 0, maxCols())) return kErrBadArrayIndex;
      out = MaxTextWidth(arrayIndex);
      return kOk;
    case sp::SortKey:
    case sp::SortKeyOrder:
      if (!InRange(arrayIndex, 1, 3)) return kErrBadArrayIndex;
      // Keys are numbered from 1 and stored from 0: key 3 is element 2.
      out = (p.index == sp::SortKey ? sortKey_ : sortOrder_)[static_cast<std::size_t>(arrayIndex - 1)];
      return kOk;
    case sp::CursorStyle:
      // CursorType serves as the index, so it has to be set first: with CursorType 3, this reads
      // the style stored under 3.
      out = Stored(sp::CursorStyle, StoredNum(sp::CursorType));
      return kOk;
    default:
      // An index given for a property that is not indexed is replaced by 0, so it finds the same
      // value whatever the caller passed.
      out = Stored(p.index, (p.flags & kPropArray) ? arrayIndex : 0);
      return kOk;
  }
}

// ---- Setting ----------------------------------------------------------------------

int SpreadSheet::DoSet(const PropDesc& p, int arrayIndex, const Value& v) {
  // Comparing the count before and after leaves the decision to the code that made the change:
  // settings that show nothing, such as Col or SortKey, return without raising it and do not call
  // the hook.
  unsigned long before = revision_;
  int rc = SetProperty(p, arrayIndex, v);
  if (revision_ != before && changed_) {
    // The hook may read the sheet; it must not outlive a copy of itself.
    std::function<void()> hook = changed_;
    // Runs after the new value is in place. Nothing of the sheet is read after it, just the local
    // result.
    hook();
  }
  return rc;
}

int SpreadSheet::SetProperty(const PropDesc& p, int arrayIndex, const Value& v) {
  int rc = kOk;
  if (IsCellProp(p.index)) {
    rc = SetCellProp(p.index, v);
    // A successful setting counts as a change even if the value was the same as before.
    if (rc == kOk) ++revision_;
    return rc;
  }
  // Null for text and Real properties, so the cases that dereference it must belong to properties
  // whose value is a LONG.
  const LONG* num = std::get_if<LONG>(&v);
  switch (p.index) {
    case sp::Action:
      // Returns directly and skips the increment at the end, so for an action the hook depends on
      // whether RunAction itself raised revision_.
      return RunAction(*num);
    case sp::Clip:
      SetClipText(std::get<std::string>(v));
      break;
    case sp::Col:
    case sp::Col2:
      // The bound is the fixed limit, not the present MaxCols, so Col may be set before the sheet
      // has grown that far; -1 is accepted too. A refused value leaves the old one in place.
      if (!InRange(*num, -1, kMaxColLimit)) return kErrInvalidValue;
      (p.index == sp::Col ? col_ : col2_) = *num;
      return kOk;  // moving the current cell changes nothing shown
    case sp::Row:
    case sp::Row2:
      if (!InRange(*num, -1, kMaxRowLimit)) return kErrInvalidValue;
      (p.index == sp::Row ? row_ : row2_) = *num;
      return kOk;
    case sp::BlockMode:
      blockMode_ = *num != 0;
      return kOk;
    case sp::MaxCols:
      if (!ResizeCols(*num)) return kErrInvalidValue;
      break;
    case sp::MaxRows:
      if (!ResizeRows(*num)) return kErrInvalidValue;
      break;
    case sp::Text:
      SetTextIn(CellTarget(), std::get<std::string>(v));
      break;
    case sp::RowsFrozen:
    case sp::ColsFrozen:
      // Also checked against the fixed limit; more frozen rows than the sheet has do no harm to
      // the layout, where Axis stops at the last one.
      if (!InRange(*num, 0, p.index == sp::RowsFrozen ? kMaxRowLimit : kMaxColLimit)) return kErrInvalidValue;
      (p.index == sp::RowsFrozen ? rowsFrozen_ : colsFrozen_) = *num;
      break;
    case sp::OperationMode:
      if (!InRange(*num, kModeNormal, kModeExtendedSelect)) return kErrInvalidValue;
      // Setting the same mode again keeps the selection. A real change clears it, since rows
      // picked under one mode may not be allowed in the next, as with several rows and single
      // selection.
      if (*num != opMode_) {
        DeselectAll();
        selAnchor_ = 0;
      }
      opMode_ = *num;
      break;
    case sp::SelModeIndex:
      if (!InRange(*num, -1, maxRows())) return kErrInvalidValue;
      // The new row replaces the whole selection; 0 and -1 are accepted and just clear it.
      DeselectAll();
      if (*num >= 1) SelectRow(*num, true);
      break;
    case sp::SelModeSelected:
      if (row_ == -1) {
        // Every row at once; single selection cannot hold more than one.
        if (*num != 0 && opMode_ == kModeSingleSelect) return kErrInvalidValue;
        // Starts at 1 because element 0 is the header row.
        for (LONG r = 1; r <= maxRows(); ++r) rows_[static_cast<std::size_t>(r)].selected = *num != 0;
      } else {
        SelectRow(row_, *num != 0);
      }
      break;
    case sp::ColHidden:
      if (col_ == -1) {
        // -1 takes in element 0, so the header column is hidden or shown along with the others.
        for (ColData& c : cols_) c.hidden = *num != 0;
      } else if (InRange(col_, 0, maxCols())) {
        // A current column beyond the sheet is not an error: nothing is hidden, and the call still
        // succeeds.
        cols_[static_cast<std::size_t>(col_)].hidden = *num != 0;
      }
      break;
    case sp::ColWidth:
    case sp::RowHeight: {
      float size = std::get<float>(v);
      // 0 is allowed and makes the column or row vanish from the layout, as Axis gives no band to
      // it. The negated form also turns NaN away.
      if (!(size >= 0.0f && size <= 100000.0f)) return kErrInvalidValue;
      bool width = p.index == sp::ColWidth;
      LONG max = width ? maxCols() : maxRows();
      // -1 overwrites sizes that were set one by one, header included, as well as the default.
      if (arrayIndex == -1) {
        (width ? defaultColWidth_ : defaultRowHeight_) = size;
        if (width) for (ColData& c : cols_) c.width = size;
        else for (RowData& r : rows_) r.height = size;
      } else if (InRange(arrayIndex, 0, max)) {
        if (width) cols_[static_cast<std::size_t>(arrayIndex)].width = size;
        else rows_[static_cast<std::size_t>(arrayIndex)].height = size;
      } else {
        return kErrBadArrayIndex;
      }
      break;
    }
    case sp::SortKey:
    case sp::SortKeyOrder:
      if (!InRange(arrayIndex, 1, 3)) return kErrBadArrayIndex;
      // The same check serves both: keys run from 0 to the column limit, orders from 0 to 2.
      // Neither raises revision_, because a key changes no cell until a sort is run.
      if (!InRange(*num, 0, p.index == sp::SortKey ? kMaxColLimit : 2)) return kErrInvalidValue;
      (p.index == sp::SortKey ? sortKey_ : sortOrder_)[static_cast<std::size_t>(arrayIndex - 1)] = *num;
      return kOk;
    case sp::SortBy:
      if (!InRange(*num, 0, 1)) return kErrInvalidValue;
      Store(p.index, 0) = v;
      break;
    case sp::CursorStyle:
      // Stored under the CursorType in force now. Setting CursorType 1, CursorStyle 4, then
      // CursorType 2, CursorStyle 7 keeps both styles, and going back to type 1 reads 4 again.
      Store(sp::CursorStyle, StoredNum(sp::CursorType)) = v;
      break;
    default:
      // Properties with no behaviour in this switch are kept as given, without a range check.
      // Their effect comes from readers such as PaintCells, which asks for the grid settings with
      // StoredNum.
      Store(p.index, (p.flags & kPropArray) ? arrayIndex : 0) = v;
      break;
  }
  // Cases that end in break arrive here and count as a change; a case that must not cause a
  // repaint has to return by itself.
  ++revision_;
  return rc;
}

}  // namespace vbx
