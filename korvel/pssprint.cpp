// Printing a sheet and saving it as a .TAB file: the three-line page header
// (company, date and device, time and title) and the page-number footer for
// the control's print action; the export's four header lines, the header
// row and the data rows, cells joined by TABs and lines ended by CR LF,
// written beside the chosen file and renamed over it when whole; one row
// as tab-padded text.

#include <algorithm>
#include <clocale>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <string>
#include <string_view>

#include "korvel/objset.h"
#include "korvel/pss.h"
#include "korvel/util.h"
#include "platform/afx/filedlg.h"
#include "platform/win/cursor.h"
#include "platform/win/host.h"
#include "platform/win/paths.h"

namespace {

// Builds both outputs from the sheet's cells and the view's PRINTINFO record. Print hands the
// control one header string and its page settings, then starts the job through the action
// property. SaveAsTab collects the whole export in memory before it touches the disk.
// GetRowTabText needs the widest text of each column, which MeasureColumns leaves in the column
// table, so a caller asks for row 1 before the other rows.
constexpr LONG kActionPrint = 32;
constexpr int kCompanyChars = 80;
constexpr int kCellChars = 254;  // what a cell gives the export

std::string CompanyName() {
  char buf[kCompanyChars + 1] = {};
  bGetSetKeyById(nullptr, IDS_PSS_CORVAN_INI, IDS_PSS_REGISTRATION, IDS_PSS_COMPANY, buf, sizeof buf, "");
  return buf;
}

// The local time as "%x" or "%X" of the user's LC_TIME.
std::string LocalTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[128] = {};
  // The locale object serves this one call and leaves the program's global locale alone. If the
  // user's locale can't be loaded, "C" stands in for it.
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (!loc) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  if (loc) {
    strftime_l(buf, sizeof buf, format, &tm, loc);
    freelocale(loc);
  } else {
    std::strftime(buf, sizeof buf, format, &tm);
  }
  return buf;
}

std::string DeviceLine(const BYTE* info) {
  NETADDR addr;
  std::memcpy(addr.bytes, info + printinfo::addr.offset, NETADDR_SIZE);
  // An empty address gives an empty string: Print then leaves that corner of the header blank, and
  // SaveAsTab drops the line.
  if (bIsAddrEmpty(&addr)) return {};
  char text[64] = {};
  vAddrToText(&addr, text);
  return std::string("Device: ") + text;
}

std::string Title(const BYTE* info) {
  const std::string_view t = le::get_text(info, printinfo::szTitle);
  return std::string(t.substr(0, std::min(t.size(), printinfo::kTitleChars)));
}

}  // namespace

void CPssSheet::Print(const BYTE* info) {
  BYTE empty[PRINTINFO_SIZE] = {};
  // A null record becomes 182 zero bytes, so the helpers can read at fixed offsets without a test
  // of their own.
  if (!info) info = empty;
  const std::string date = LocalTime("%x"), time = LocalTime("%X");
  const std::string device = DeviceLine(info), company = CompanyName(), title = Title(info);
  const std::string right(le::get_text(info, printinfo::szRight));
  const std::string font = "/fn\"Arial\" /fz\"10\" /fb1 /fi0 /fu0 /fk0 /fs1";
  // /n ends a header line; /l, /c and /r place the text after them left, centred or right.
  const std::string header = font + "/f1/c" + company + "/n/lDate: " + date + "/r" + device + "/n/lTime: " + time +
                             "/c" + title + "/r" + right + "/n";
  const CSpreadSheet& a = m_adapter;
  a.PrintAbortMsg().SetText("Lanvigil Printing...");
  a.PrintHeader().SetText(header.c_str());
  a.PrintJobName().SetText(title.c_str());
  a.PrintFooter().SetText("/fn\"Arial\" /fz\"10\" /fb0 /fi0 /fu0 /fk0 /fs2/f2/c/p");
  // Margins are in twips, 1440 to the inch.
  a.PrintMarginLeft().SetNum(1440);
  a.PrintMarginRight().SetNum(1440);
  a.PrintMarginTop().SetNum(1440);
  a.PrintMarginBottom().SetNum(1440);
  a.PrintColHeaders().SetNum(1);
  a.PrintRowHeaders().SetNum(0);
  a.PrintBorder().SetNum(1);
  a.PrintGrid().SetNum(1);
  a.PrintPageEnd().SetNum(1);
  a.PrintPageStart().SetNum(1);
  a.PrintUseDataMax().SetNum(0);
  a.PrintType().SetNum(0);
  // OnDrawItem returns at once while this is set, so the view's draw callback stays out of the
  // print. It must be cleared afterwards, or owner-drawn cells would no longer be drawn on screen.
  m_printing = TRUE;
  a.Action().SetNum(kActionPrint);
  m_printing = FALSE;
}

void CPssSheet::SaveAsTab(CWnd* parent, const BYTE* info) {
  BYTE empty[PRINTINFO_SIZE] = {};
  if (!info) info = empty;
  const LONG n = GetDataRowCount();
  const LONG m = MaxCols();
  CFileDialog dialog(FALSE, "TAB", "*.TAB", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Tab Files (*.TAB)||", parent);
  if (dialog.DoModal() != IDOK) return;
  const std::string path = static_cast<const char*>(dialog.GetPathName());
  const HCURSOR previous = SetCursor(LoadCursor(HINSTANCE{}, IDC_WAIT));
  std::string out;
  out += CompanyName() + "\r\n";
  out += "Date: " + LocalTime("%x") + ", Time: " + LocalTime("%X") + "\r\n";
  const std::string device = DeviceLine(info);
  if (!device.empty()) out += device + "\r\n";
  out += Title(info) + "\r\n";
  char cell[kCellChars + 1];
  // n leaves out the header in row 1, so 5 data rows mean rows 1 to 6 are written.
  for (LONG r = 1; r <= n + 1; ++r) {
    for (LONG j = 1; j <= m; ++j) {
      out += GetCellText(r, j, cell, sizeof cell);
      // An empty cell still gets its TAB, which keeps later cells in their columns.
      if (j != m) out += '\t';
    }
    out += "\r\n";
  }
  const bool saved = win::WriteFileAtomic(path, out);
  // The cursor is put back before a failure message waits for the user.
  SetCursor(previous);
  if (!saved) iStringBox(IDS_PSS_SAVEFAILED, path.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CPssSheet::MeasureColumns() {
  // The loop below only raises a width, so without this reset a column whose texts got shorter
  // would keep its old value.
  for (LONG j = 0; j <= PSS_MAXCOL; ++j) SetColumn(kWidestArray, j, 0);
  const LONG cols = std::min<LONG>(MaxCols(), PSS_MAXCOL), rows = MaxRows();
  for (LONG j = 1; j <= cols; ++j)
    for (LONG r = 1; r <= rows; ++r) {
      // The adapter takes the column before the row, the reverse of the sheet's own methods.
      const char* t = m_adapter.GetText(j, r);
      if (!t) continue;
      std::size_t len = std::strlen(t);
      StripPadding(j, t, len);
      if (len > ColumnWidest(j)) SetColumn(kWidestArray, j, static_cast<WORD>(std::min<std::size_t>(len, 0xFFFF)));
    }
}

void CPssSheet::GetRowTabText(char* buf, std::size_t size, LONG row) {
  if (!buf || size == 0) return;
  if (row == 1) MeasureColumns();
  std::string out;
  const LONG cols = MaxCols();
  for (LONG j = 1; j <= cols; ++j) {
    const char* t = m_adapter.GetText(j, row);
    std::size_t raw = 0;
    if (t) {
      raw = std::strlen(t);
      std::size_t len = raw;
      StripPadding(j, t, len);
      out.append(t, len);
    }
    if (j != cols) out += '\t';
    // The width is rounded up to a TAB stop: widest 10 gives 16. A text of 5 leaves 11, so one TAB
    // follows the separator and the next column starts at 16. Columns above 129 read as width 0
    // and get the separator alone.
    const int w = (ColumnWidest(j) + 7) / 8 * 8;
    int remaining = t ? w - static_cast<int>(raw) : w - 1;
    while (remaining >= 8) {
      out += '\t';
      remaining -= 8;
    }
  }
  // A size of 0 was turned away above, so size - 1 can't wrap round.
  const std::size_t n = std::min(out.size(), size - 1);
  std::memcpy(buf, out.data(), n);
  buf[n] = '\0';
}
