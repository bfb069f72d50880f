// Printing the spreadsheet (actions 13 and 32): pages of cells between the
// page header and footer, on the printer the module is set to.
//
// The margins (twips) are measured from the edges of the paper. The header
// lines run down from the top margin and the footer lines end at the bottom
// margin; the cells fill what lies between. Columns that do not fit on one
// page go on to further pages, as rows do; the header column and row (when
// printed) and the frozen columns and rows repeat on every page. Pages are
// numbered across, then down. PrintUseDataMax prints up to the last row
// and column holding text instead of MaxRows and MaxCols; PrintType 3
// prints the pages PrintPageStart to PrintPageEnd only, any other type all
// of them. Action 32 shows PrintAbortMsg in a window with a Cancel button
// while the job runs (its owner disabled); after every page the window's
// messages are dispatched, and Cancel abandons the job.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/vbx/spreadhdr.h"
#include "platform/vbx/spreadview.h"
#include "platform/vbx/spreadwnd.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/host.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace vbx {
namespace {

constexpr LONG kPrintPageRange = 3;
constexpr WORD kAbortTextId = 100;

// The abort window of the job running now (one thread, one job at a time).
struct AbortWindow {
  HWND dialog;
  HWND owner;
  bool ownerWasEnabled = false;
  bool cancelled = false;
};
AbortWindow* g_abort = nullptr;
std::function<void(HWND)>& AbortWatcher() {
  static std::function<void(HWND)> watcher;
  return watcher;
}

BOOL AbortDialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    if (g_abort) g_abort->cancelled = true;
    return TRUE;
  }
  return FALSE;
}

// After each page: the abort window's own messages (its text and button
// included), nothing else; FALSE once Cancel was pressed.
BOOL AbortProc(HDC, int) {
  if (!g_abort) return TRUE;
  const HWND dialog = g_abort->dialog;
  const HWND parts[] = {dialog, GetDlgItem(dialog, kAbortTextId), GetDlgItem(dialog, IDCANCEL)};
  MSG msg;
  for (HWND w : parts) {
    if (!w) continue;
    while (g_abort && !g_abort->cancelled && IsWindow(w) && PeekMessage(&msg, w, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessage(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  }
  return g_abort && !g_abort->cancelled;
}

HWND TopOf(HWND hwnd) {
  while (hwnd && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) && GetParent(hwnd)) hwnd = GetParent(hwnd);
  return hwnd;
}

// Shows the window for a job of action 32.
class AbortScope {
 public:
  AbortScope(HDC dc, const PrintJob& job, HWND owner) {
    if (job.action != sa::PrintSheet) return;
    win::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
    t.cx = 160;
    t.cy = 56;
    t.caption = job.jobName.empty() ? "Printing" : job.jobName;
    t.point_size = 8;
    t.font = "MS Sans Serif";
    t.items = {{"STATIC", job.abortMsg, kAbortTextId, WS_CHILD | WS_VISIBLE | SS_CENTER, 8, 8, 144, 20},
               {"BUTTON", "Cancel", static_cast<WORD>(IDCANCEL), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 55,
                34, 50, 14}};
    state_.owner = TopOf(owner);
    state_.dialog = CreateDialogIndirect(HINSTANCE{}, &t, state_.owner, AbortDialogProc);
    if (!state_.dialog) return;
    if (state_.owner) {
      state_.ownerWasEnabled = IsWindowEnabled(state_.owner);
      EnableWindow(state_.owner, FALSE);
    }
    g_abort = &state_;
    SetAbortProc(dc, AbortProc);
    if (AbortWatcher()) AbortWatcher()(state_.dialog);
  }
  ~AbortScope() {
    if (g_abort != &state_) return;
    g_abort = nullptr;
    if (state_.owner && state_.ownerWasEnabled) EnableWindow(state_.owner, TRUE);
    if (IsWindow(state_.dialog)) DestroyWindow(state_.dialog);
  }
  AbortScope(const AbortScope&) = delete;
  AbortScope& operator=(const AbortScope&) = delete;
  bool Cancelled() const { return state_.cancelled; }

 private:
  AbortWindow state_;
};

// The fonts of the header and footer on one printer.
class PageFonts {
 public:
  PageFonts(HDC dc, const PageText& text) : dc_(dc), text_(text) {}
  ~PageFonts() {
    SelectObject(dc_, GetStockFont(SYSTEM_FONT));
    for (HFONT f : fonts_)
      if (f) DeleteObject(f);
  }
  void Select(int i) {
    std::size_t k = static_cast<std::size_t>(std::clamp(i, 0, 9));
    if (!fonts_[k]) {
      const PageFont& pf = text_.fonts[k];
      LOGFONT lf;
      lf.lfHeight = -MulDiv(pf.points, GetDeviceCaps(dc_, LOGPIXELSY), 72);
      lf.lfWeight = pf.bold ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = pf.italic ? 1 : 0;
      lf.lfUnderline = pf.underline ? 1 : 0;
      lf.lfStrikeOut = pf.strike ? 1 : 0;
      std::strncpy(lf.lfFaceName, pf.face.c_str(), LF_FACESIZE - 1);
      fonts_[k] = CreateFontIndirect(&lf);
    }
    SelectObject(dc_, fonts_[k]);
  }
  int Height(int i) {
    Select(i);
    TEXTMETRIC tm;
    GetTextMetrics(dc_, &tm);
    return tm.tmHeight;
  }

 private:
  HDC dc_;
  const PageText& text_;
  std::array<HFONT, 10> fonts_{};
};

int LineHeight(PageFonts& fonts, const PageLine& line) {
  int h = fonts.Height(line.font);
  for (const auto& part : line.parts)
    for (const PageRun& r : part) h = std::max(h, fonts.Height(r.font));
  return h;
}

int TextHeight(PageFonts& fonts, const PageText& text) {
  int h = 0;
  for (const PageLine& line : text.lines) h += LineHeight(fonts, line);
  return h;
}

// A part as pieces of text in one font each (a page number joins the text
// around it).
std::vector<std::pair<int, std::string>> Pieces(const std::vector<PageRun>& part, int page) {
  std::vector<std::pair<int, std::string>> out;
  for (const PageRun& r : part) {
    const std::string t = r.page ? std::to_string(page) : r.text;
    if (!out.empty() && out.back().first == r.font) out.back().second += t;
    else out.emplace_back(r.font, t);
  }
  return out;
}

// Draws the lines from y down; answers the y below them.
int DrawLines(HDC dc, PageFonts& fonts, const PageText& text, int left, int right, int y, int page) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  for (const PageLine& line : text.lines) {
    const int h = LineHeight(fonts, line);
    for (std::size_t p = 0; p < 3; ++p) {
      const auto pieces = Pieces(line.parts[p], page);
      std::vector<int> widths;
      int w = 0;
      for (const auto& [font, t] : pieces) {
        fonts.Select(font);
        SIZE ext;
        GetTextExtentPoint(dc, t.c_str(), static_cast<int>(t.size()), &ext);
        widths.push_back(ext.cx);
        w += ext.cx;
      }
      int x = p == 0 ? left : p == 1 ? (left + right - w) / 2 : right - w;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        fonts.Select(pieces[i].first);
        TextOut(dc, x, y, pieces[i].second.c_str(), static_cast<int>(pieces[i].second.size()));
        x += widths[i];
      }
    }
    y += h;
  }
  return y;
}

struct Chunk {
  LONG first = 1, last = 0;
};

// Splits first..last into runs that fit in `avail` pixels after `fixed`
// pixels of header and frozen items; every run holds at least one item.
std::vector<Chunk> Split(LONG first, LONG last, int avail, const std::function<int(LONG)>& size) {
  std::vector<Chunk> out;
  LONG i = first;
  while (i <= last) {
    Chunk c{i, i};
    int used = size(i);
    while (c.last + 1 <= last && used + size(c.last + 1) <= avail) used += size(++c.last);
    out.push_back(c);
    i = c.last + 1;
  }
  if (out.empty()) out.push_back(Chunk{first, first - 1});
  return out;
}

LONG LastDataCol(const SpreadSheet& s) {
  for (LONG c = s.maxCols(); c >= 1; --c)
    for (LONG r = 1; r <= s.maxRows(); ++r)
      if (!s.CellText(c, r).empty()) return c;
  return 0;
}

}  // namespace

void SetPrintAbortWatcher(std::function<void(HWND)> watcher) { AbortWatcher() = std::move(watcher); }

int PrintSheet(SpreadSheet& s, const PrintJob& job, HWND owner) {
  const std::vector<win::PrinterInfo> printers = win::CurrentHost().Printers();
  const win::PrinterInfo* printer = nullptr;
  for (const win::PrinterInfo& p : printers)
    if (SpreadPrinter().empty() || p.name == SpreadPrinter()) {
      printer = &p;
      break;
    }
  if (!printer) return kErrPrinter;
  HDC dc = win::CreatePrinterDC(*printer);
  if (!dc) return kErrPrinter;
  DOCINFO di;
  di.cbSize = sizeof di;
  di.lpszDocName = job.jobName.empty() ? "Spreadsheet" : job.jobName.c_str();
  if (StartDoc(dc, &di) <= 0) {
    DeleteDC(dc);
    return kErrPrinter;
  }
  AbortScope abortWindow(dc, job, owner);
  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  const int pageW = GetDeviceCaps(dc, PHYSICALWIDTH), pageH = GetDeviceCaps(dc, PHYSICALHEIGHT);
  const int resX = GetDeviceCaps(dc, HORZRES), resY = GetDeviceCaps(dc, VERTRES);
  // The part of the page inside the margins, in the printable area's pixels.
  const int left = std::clamp(MulDiv(job.marginLeft, dpiX, 1440) - offX, 0, resX);
  const int right = std::clamp(pageW - MulDiv(job.marginRight, dpiX, 1440) - offX, left, resX);
  const int top = std::clamp(MulDiv(job.marginTop, dpiY, 1440) - offY, 0, resY);
  const int bottom = std::clamp(pageH - MulDiv(job.marginBottom, dpiY, 1440) - offY, top, resY);

  const PageText header = ParsePageText(job.header), footer = ParsePageText(job.footer);
  int headerH = 0, footerH = 0;
  {
    PageFonts hf(dc, header), ff(dc, footer);
    headerH = TextHeight(hf, header);
    footerH = TextHeight(ff, footer);
  }
  const int gap = dpiY / 8;  // an eighth of an inch between the texts and the cells
  RECT area{left, top + headerH + (headerH ? gap : 0), right, bottom - footerH - (footerH ? gap : 0)};
  if (area.bottom <= area.top) area.bottom = area.top + 1;

  const LONG lastCol = job.useDataMax ? LastDataCol(s) : s.maxCols();
  const LONG lastRow = job.useDataMax ? s.DataRowCount() : s.maxRows();
  auto colSize = [&](LONG c) { return ColPixels(s, c, dpiX); };
  auto rowSize = [&](LONG r) { return RowPixels(s, r, dpiY); };
  // What repeats on every page.
  int fixedW = job.rowHeaders ? colSize(0) : 0, fixedH = job.colHeaders ? rowSize(0) : 0;
  for (LONG c = 1; c <= std::min(s.colsFrozen(), lastCol); ++c) fixedW += colSize(c);
  for (LONG r = 1; r <= std::min(s.rowsFrozen(), lastRow); ++r) fixedH += rowSize(r);
  const std::vector<Chunk> colChunks =
      Split(std::min(s.colsFrozen() + 1, lastCol + 1), lastCol, (area.right - area.left) - fixedW, colSize);
  const std::vector<Chunk> rowChunks =
      Split(std::min(s.rowsFrozen() + 1, lastRow + 1), lastRow, (area.bottom - area.top) - fixedH, rowSize);

  int rc = kOk;
  int page = 0;
  for (const Chunk& rows : rowChunks) {
    for (const Chunk& cols : colChunks) {
      ++page;
      if (job.type == kPrintPageRange && (page < job.pageStart || page > job.pageEnd)) continue;
      if (StartPage(dc) <= 0) {
        rc = kErrPrinter;
        break;
      }
      {
        PageFonts hf(dc, header);
        DrawLines(dc, hf, header, left, right, top, page);
      }
      {
        PageFonts ff(dc, footer);
        DrawLines(dc, ff, footer, left, right, bottom - footerH, page);
      }
      LayoutRequest q;
      q.area = area;
      q.dpiX = dpiX;
      q.dpiY = dpiY;
      q.colHeaders = job.colHeaders;
      q.rowHeaders = job.rowHeaders;
      q.firstCol = cols.first;
      q.firstRow = rows.first;
      q.frozenCols = std::min(s.colsFrozen(), lastCol);
      q.frozenRows = std::min(s.rowsFrozen(), lastRow);
      q.lastCol = cols.last;
      q.lastRow = rows.last;
      const SheetLayout l = LayOut(s, q);
      PaintOptions o;
      o.dpiX = dpiX;
      o.dpiY = dpiY;
      o.grid = job.grid;
      o.selection = false;
      PaintCells(dc, s, l, o);
      if (job.border && !l.cols.empty() && !l.rows.empty()) {
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        Rectangle(dc, area.left, area.top, l.right(), l.bottom());
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
      }
      if (EndPage(dc) <= 0) {
        rc = kErrPrinter;
        break;
      }
    }
    if (rc != kOk) break;
  }
  if (rc == kOk) EndDoc(dc);
  else AbortDoc(dc);
  DeleteDC(dc);
  return rc;
}

}  // namespace vbx
