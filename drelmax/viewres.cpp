// The strings, the list form template and the tool bar images of DRELMAX's
// main window.
#include "drelmax/viewres.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "drelmax/spreadvw.h"
#include "platform/afx/vbxhost.h"
#include "platform/win/bitmaprc.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace drelmax {

// Builds the main window's resources in code: a table of ids and texts, a form template with one
// spreadsheet control, and a strip of tool images drawn pixel by pixel. ViewStrings only returns
// its table, so its texts reach no module until the caller adds them. RegisterViewResources does
// the rest itself: it fills the template, has ToolImages draw the strip, and registers both with
// the instance. Nothing is kept here between calls.
win::StringTable ViewStrings() {
  return {
      {IDS_LAYOUT_CFG, "ListView_Cfg"},
      {IDS_LAYOUT_NODES, "ListView_NA"},
      {IDS_LAYOUT_SECURE_TYPE, "SecureTypeDlg"},
      {IDS_LAYOUT_STATUS, "Status View"},
      {IDS_LAYOUT_SHOW_NODES, "SS_ShowNodes"},
      {IDS_MARK_APPLIED, " "},
      {IDS_MARK_FAILED, "f"},
      {IDS_MARK_ADDED, "+"},
      {IDS_MARK_MODIFIED, "m"},
      {IDS_MARK_DELETED, "-"},
      {IDS_MARK_NONE, " "},
      {IDS_NODE_ROW, "%s\t%s\t%s\t%s\t%s"},
      {IDS_Q4_ENTRY_ROW, "%s\t%s\t%s"},
      {IDS_Q4_NODE_ROW, "%s\t%s\t%s"},
      {IDS_CFG_TITLE, "Security Configuration"},
      {IDS_NODE_TITLE, "Node Access List per Location"},
      {IDS_NODE_TITLE_OF, "%s Node Access List"},
      {IDS_ASK_DELETE_NODES, "The selected nodes will be marked as deleted(-).\r Continue?"},
      {IDS_ASK_DELETE_ENTRIES, "The selected security entries will be marked as deleted(-).\r Continue?"},
      {IDS_ASK_UNDELETE_NODES, "The selected nodes will be unmarked as deleted.\r Continue?"},
      {IDS_ASK_UNDELETE_ENTRIES, "The selected security entries will be unmarked as deleted.\r Continue?"},
      {IDS_SELECT_ENTRY, "You must select an entry to perform this operation (KT009)"},
      {IDS_NO_STACK, "Failed to initialize the Stack (KT001)"},
      {IDS_NO_IDENTIFY, "Failed to identify the target device (KT002)"},
      {IDS_NOT_SUPPORTED, "Agent %s does not support Node Security (KT005)"},
      {IDS_NOT_INSTALLED, "Kestralis is not properly installed (KT008)"},
      {IDS_NO_NODE_SECURITY, "Failed to start Node Security for this device (KT010)"},
      {57669, "Help\nHelp"},
  };
}

namespace {

constexpr COLORREF kFace = 0xC0C0C0;
constexpr COLORREF kInk = 0x000000;
// A COLORREF is laid out 0x00BBGGRR, with red in the lowest byte, so the hex digits read in the
// reverse order of RGB().
constexpr COLORREF kBlue = 0xA00000;  // RGB(0, 0, 160)
constexpr COLORREF kRed = 0x0000C0;   // RGB(192, 0, 0)
constexpr COLORREF kGreen = 0x008000;

// Eight 20 x 20 images: wizard, add, modify, delete, undelete, apply,
// validate, help.
win::BitmapImage ToolImages() {
  // The images stand side by side in one strip of 160 x 20 pixels, which starts out filled with
  // the face colour.
  constexpr int kN = 8, kS = 20;
  win::BitmapImage img{kN * kS, kS, std::vector<COLORREF>(static_cast<std::size_t>(kN * kS * kS), kFace)};
  auto set = [&](int i, int x, int y, COLORREF c) {
    // Clips to the image's own square, so a stroke cannot run into its neighbour. Pixel (6, 14) of
    // image 2 is at 14 * 160 + 2 * 20 + 6 = 2286.
    if (x >= 0 && x < kS && y >= 0 && y < kS) img.pixels[static_cast<std::size_t>(y * kN * kS + i * kS + x)] = c;
  };
  auto line = [&](int i, int x0, int y0, int x1, int y1, COLORREF c) {
    // Steps along the longer axis so that the stroke has no gaps; a single point has n = 0 and
    // divides by 1 instead. From (6, 14) to (12, 6) n is 8, and k = 4 sets (9, 10).
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int k = 0; k <= n; ++k) set(i, x0 + (x1 - x0) * k / (n ? n : 1), y0 + (y1 - y0) * k / (n ? n : 1), c);
  };
  // A sheet with a plus, a pencil, a cross, an arrow back, a lightning, a
  // check mark, a question mark.
  for (int i = 0; i < 7; ++i) {
    // The loop ends before image 7, so the question mark gets no sheet.
    line(i, 3, 2, 14, 2, kInk), line(i, 3, 17, 14, 17, kInk), line(i, 3, 2, 3, 17, kInk), line(i, 14, 2, 14, 17, kInk);
  }
  line(0, 15, 3, 18, 6, kBlue), line(0, 18, 3, 15, 6, kBlue);
  line(1, 6, 9, 12, 9, kGreen), line(1, 9, 6, 9, 12, kGreen);
  line(2, 6, 14, 12, 6, kBlue), line(2, 7, 14, 13, 6, kBlue);
  line(3, 5, 5, 12, 14, kRed), line(3, 12, 5, 5, 14, kRed);
  line(4, 6, 9, 12, 9, kBlue), line(4, 6, 9, 9, 6, kBlue), line(4, 6, 9, 9, 12, kBlue);
  line(5, 10, 4, 6, 10, kRed), line(5, 6, 10, 11, 10, kRed), line(5, 11, 10, 7, 15, kRed);
  line(6, 5, 10, 8, 13, kGreen), line(6, 8, 13, 12, 5, kGreen);
  line(7, 7, 5, 12, 5, kBlue), line(7, 12, 5, 12, 9, kBlue), line(7, 12, 9, 9, 11, kBlue), line(7, 9, 11, 9, 13, kBlue);
  set(7, 9, 16, kBlue);
  return img;
}

}  // namespace

void RegisterViewResources(HINSTANCE instance) {
  win::DialogTemplate form;
  form.style = WS_CHILD;
  form.cx = 200;
  form.cy = 40;
  form.point_size = 8;
  form.font = "MS Sans Serif";
  // The class is the host for VBX controls, and the text names the one to load, its parts
  // separated by semicolons. The item has the form's own 200 x 40 units and so fills it.
  form.items = {
      {kAfxVBControlClass, "SSPP20.VBX;SpreadSheet;Spread1", IDC_SPREAD, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 200,
       40},
  };
  win::RegisterDialog(instance, IDD_SPREADFORM, std::move(form));
  win::RegisterBitmap(instance, IDB_TOOLBAR, ToolImages());
}

}  // namespace drelmax
