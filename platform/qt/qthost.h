// The Qt host: the platform's windows on a real screen (Qt 6 Widgets).
//
// A program (or a test) calls InstallHostIfDisplay at start: when a display
// is there (DISPLAY or WAYLAND_DISPLAY set, or QT_QPA_PLATFORM=offscreen) it
// makes the QApplication, sets the screen size, installs the QtHost
// (win::SetHost), drives our event loop from Qt's (qtloop.h) and translates
// keys with the shift state Qt knows; otherwise the null host stays, as in
// unit tests. The host mirrors every top-level window of the model as a
// TopWindow (qtwindow.h), paints through PainterSurface (qtsurface.h),
// shows message boxes as QMessageBox, pop-up menus as QMenu, keeps the
// clipboard in Qt's, and prints to the system's printers or to a PDF file
// (QPdfWriter / QPrinter, a page surface per job). The open, save and print
// dialogs are asked for through the calls at the end. One thread only.
#pragma once

#include <QImage>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/host.h"

class QAbstractButton;
class QWidget;

namespace win::qt {

class TopWindow;
class QtLoopDriver;

// The printer that writes PDF files; always offered, first when the
// system has no printer of its own.
inline constexpr const char* kPdfPrinterName = "PDF File";

class QtHost final : public Host {
 public:
  QtHost();
  ~QtHost() override;

  int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override;
  void MessageBeep(UINT type) override;
  void OutputDebugString(std::string_view text) override;

  void WindowCreated(HWND hwnd) override;
  void WindowDestroyed(HWND hwnd) override;
  void WindowChanged(HWND hwnd, UINT what) override;
  void MenuChanged(HMENU menu) override;
  void CursorChanged(HCURSOR cursor) override;

  UINT TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) override;
  void SetClipboardText(std::string_view text) override;
  std::string GetClipboardText() override;

  std::unique_ptr<Surface> SurfaceForWindow(HWND hwnd) override;
  std::vector<PrinterInfo> Printers() override;
  std::unique_ptr<Surface> StartPrintJob(const PrinterInfo& printer, const PrintJobInfo& job) override;
  std::optional<std::string> AskFileName(const FileDialogRequest& request) override;
  std::optional<PrinterInfo> AskPrinter(HWND owner) override;

  // The Qt window of a top-level window of the model, null when none.
  TopWindow* WindowOf(HWND top) const;
  // What the window shows now: menu bar, client area and children.
  QImage Grab(HWND top) const;
  // The file a PDF job without an output goes to; empty: the person is
  // asked with a save dialog.
  void SetPdfOutput(std::string path) { pdf_output_ = std::move(path); }
  // With nobody at the screen (tests): message boxes are not shown but
  // take their default button, their caption and text going to standard
  // error.
  void SetBoxesAnswerThemselves(bool on) { boxes_answer_ = on; }

  // ---- Screenshot mode (qtshot.h) ----
  // Message boxes are shown as always and their caption and text also go
  // to standard error.
  void SetBoxesLogged(bool on) { boxes_logged_ = on; }
  // The message box or common dialog that is up in front, null when none.
  QWidget* FrontModal() const;
  // Ends the box or common dialog in front and, from now on, every new one
  // at once: a box answers as closing it does (Cancel, else No for Yes and
  // No, Abort for Abort, Retry and Ignore, else OK), its caption and text on
  // standard error; a common dialog is cancelled.
  void EndModals();

 private:
  struct OpenBox {
    QWidget* box;
    QAbstractButton* closing;
  };
  std::map<HWND, std::unique_ptr<TopWindow>> windows_;
  std::string pdf_output_;
  bool boxes_answer_ = false;
  bool boxes_logged_ = false;
  bool ending_ = false;
  std::vector<OpenBox> open_boxes_;  // the boxes shown now, the front one last
};

// Installs the Qt host when a display is there; answers whether it did (it
// stays installed for the rest of the process). Safe to call again.
bool InstallHostIfDisplay();
// The installed Qt host, null when none.
QtHost* CurrentQtHost();

// ---- The common dialogs ---------------------------------------------------------
// filter: pairs of "description|pattern;pattern|" as the platform's file
// dialogs take them ("Text files (*.txt)|*.txt|All files|*.*|"). Nothing
// (no value) when the person cancels.
std::optional<std::string> AskOpenFileName(HWND owner, std::string_view title, std::string_view filter,
                                           std::string_view initial);
// Save: a chosen file that exists is confirmed first unless
// confirm_overwrite is false.
std::optional<std::string> AskSaveFileName(HWND owner, std::string_view title, std::string_view filter,
                                           std::string_view initial, bool confirm_overwrite = true);
// The print dialog: the printer chosen (PDF output: kPdfPrinterName, the
// file in *output).
std::optional<PrinterInfo> AskPrinter(HWND owner, std::string* output);

}  // namespace win::qt
