// The windows of FLOMEN.DLL's pop-ups: top-level windows of the host owned
// by the descriptor's window (and so destroyed with it), hidden until a
// program opens them with iSetPopupState 1. A statistics pop-up paints its
// rows as a table, a graph paints itself over its client area. Closing the
// window only hides it: the pop-up lives until vDestroyPopup or its owner
// goes, and a pop-up whose window is destroyed is forgotten with its blocks.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "suite/flomenint.h"

namespace flomen::detail {
namespace {

constexpr const char* kPopupClass = "FlomenPopup";
constexpr int kWidth = 480;
constexpr int kHeight = 360;

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (Popup* p = FindByWindow(hwnd)) {
        RECT client{};
        GetClientRect(hwnd, &client);
        if (p->IsGraph())
          DrawGraph(*p, dc, client);
        else
          DrawTable(*p, dc, client);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);
      return 0;
    case WM_NCDESTROY:
      if (Popup* p = FindByWindow(hwnd)) Remove(p->handle, true);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The texts of a block's rows, one vector of value texts per row.
std::vector<std::vector<std::string>> RowTexts(const DataBlock& b) {
  std::vector<std::vector<std::string>> out;
  win::GlobalLockGuard rows(b.rows);
  if (!rows) return out;
  const std::size_t stride = popuprow::Size(b.items.size());
  for (std::size_t r = 0; r < b.row_count && (r + 1) * stride <= rows.size(); ++r) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < b.items.size(); ++i)
      texts.emplace_back(le::get_text(rows.data() + r * stride, popuprow::Text(i)));
    out.push_back(std::move(texts));
  }
  return out;
}

WORD StateOf(const DataBlock& b) {
  win::GlobalLockGuard h(b.header);
  return h ? static_cast<WORD>(le::get(h.data(), popupdata::wState)) : 0;
}

}  // namespace

bool RegisterPopupClass() {
  WNDCLASS probe;
  if (GetClassInfo(HINSTANCE{}, kPopupClass, &probe)) return true;
  WNDCLASS wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = PopupProc;
  wc.hbrBackground = win::FromObj<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kPopupClass;
  return RegisterClass(&wc) != 0;
}

HWND CreatePopupWindow(HWND owner, const std::string& title) {
  return CreateWindowEx(0, kPopupClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, kWidth,
                        kHeight, owner, HMENU{}, HINSTANCE{}, nullptr);
}

void DrawTable(const Popup& p, HDC dc, const RECT& rect) {
  // The columns: the configuration block's values, then the statistics
  // block's that the first did not show already.
  struct Column {
    const DataBlock* block;
    std::size_t value;
  };
  std::vector<Column> columns;
  std::vector<Item> shown;
  for (const DataBlock* b : {&p.config, &p.stats})
    for (std::size_t i = 0; i < b->items.size(); ++i) {
      const Item item = b->items[i];
      if (item == Item::kNone || std::find(shown.begin(), shown.end(), item) != shown.end()) continue;
      shown.push_back(item);
      columns.push_back({b, i});
    }
  const auto config_rows = RowTexts(p.config);
  const auto stats_rows = RowTexts(p.stats);
  const bool stats_ok = StateOf(p.stats) == popupdata::kStateRows;

  SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  const int line = tm.tmHeight + tm.tmExternalLeading + 2;
  const int width = columns.empty() ? 0 : std::max(60, static_cast<int>((rect.right - rect.left - 8) / columns.size()));
  int y = rect.top + 4;
  SetTextColor(dc, RGB(0, 0, 128));
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const char* head = ItemHeading(columns[c].block->items[columns[c].value]);
    TextOut(dc, rect.left + 4 + static_cast<int>(c) * width, y, head, static_cast<int>(std::strlen(head)));
  }
  y += line;
  MoveTo(dc, rect.left + 2, y - 1);
  LineTo(dc, rect.right - 2, y - 1);
  SetTextColor(dc, RGB(0, 0, 0));
  const std::size_t rows = config_rows.size();
  if (rows == 0) {
    const char* none = "Waiting for the device...";
    TextOut(dc, rect.left + 4, y, none, static_cast<int>(std::strlen(none)));
    return;
  }
  for (std::size_t r = 0; r < rows && y < rect.bottom; ++r, y += line) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const bool is_stats = columns[c].block == &p.stats;
      const auto& texts = is_stats ? stats_rows : config_rows;
      if (r >= texts.size() || (is_stats && !stats_ok)) continue;
      const std::string& t = texts[r][columns[c].value];
      TextOut(dc, rect.left + 4 + static_cast<int>(c) * width, y, t.c_str(), static_cast<int>(t.size()));
    }
  }
}

}  // namespace flomen::detail
