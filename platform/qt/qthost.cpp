// The Qt host: windows, message boxes, menus, clipboard, cursors, printing.
#include "platform/qt/qthost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/qt/qtloop.h"
#include "platform/qt/qtsurface.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/cursor.h"
#include "platform/win/menu.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace win::qt {

namespace {

// Carries the program's windows, boxes, menus, clipboard and print jobs over to Qt widgets and
// back. Text is converted on the way: FromAnsi for what goes to Qt, ToAnsi for what returns.
// QtHost holds one TopWindow per top-level window, and child windows reach theirs through TopOf. A
// print job is a PageSurface that owns its Qt device until EndDocument. InstallHostIfDisplay sets
// g_host, which the free dialog functions use to find a parent widget; while it is null they run
// without a parent. Once EndModals has set ending_, QtHost's dialog calls return at once without
// opening anything.
QtHost* g_host = nullptr;

QString FromAnsi(std::string_view s) { return QString::fromStdString(AnsiToUtf8(s)); }

// Works on whole code points, so a character that takes two UTF-16 units gives one '?' and not
// two. Codes below 0x80 and from 0xA0 to 0xFF are their own byte; for the rest, the 32 bytes from
// 0x80 to 0x9F are tried through AnsiToUnicode, and what none of them yields becomes '?'.
std::string ToAnsi(const QString& s) {
  std::string out;
  for (char32_t cp : s.toUcs4()) {
    int c = -1;
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
      c = static_cast<int>(cp);
    } else {
      for (unsigned b = 0x80; b < 0xA0; ++b)
        if (AnsiToUnicode(static_cast<unsigned char>(b)) == cp) c = static_cast<int>(b);
    }
    out.push_back(c < 0 ? '?' : static_cast<char>(c));
  }
  return out;
}

bool IsTopLevel(HWND hwnd) { return !(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & WS_CHILD); }

Qt::CursorShape QtShape(CursorShape shape) {
  switch (shape) {
    case CursorShape::kNone: return Qt::BlankCursor;
    case CursorShape::kIBeam: return Qt::IBeamCursor;
    case CursorShape::kWait: return Qt::WaitCursor;
    case CursorShape::kCross: return Qt::CrossCursor;
    case CursorShape::kUpArrow: return Qt::UpArrowCursor;
    case CursorShape::kSize: return Qt::SizeAllCursor;
    case CursorShape::kSizeNWSE: return Qt::SizeFDiagCursor;
    case CursorShape::kSizeNESW: return Qt::SizeBDiagCursor;
    case CursorShape::kSizeWE: return Qt::SizeHorCursor;
    case CursorShape::kSizeNS: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
  }
}

// The pages of one print job, each a painter on the job's device.
class PageSurface final : public PainterSurface {
 public:
  PageSurface(std::unique_ptr<QPdfWriter> pdf, std::unique_ptr<QPrinter> printer, std::string file)
      : PainterSurface(nullptr, QPoint(0, 0), QRegion(), false),
        pdf_(std::move(pdf)), printer_(std::move(printer)), file_(std::move(file)) {}
  // Covers a job dropped without EndDocument: the painter has to end while its device still
  // exists.
  ~PageSurface() override {
    if (painter_.isActive()) painter_.end();
  }
  // Beginning the painter already opens the first page, so newPage is called only from the second
  // call on. If begin fails, no painter is set and later calls do nothing.
  void BeginPage() override {
    if (!started_) {
      started_ = true;
      QPagedPaintDevice* device = pdf_ ? static_cast<QPagedPaintDevice*>(pdf_.get()) : printer_.get();
      if (painter_.begin(device)) SetPainter(&painter_);
    } else if (painter_.isActive()) {
      if (pdf_) pdf_->newPage();
      if (printer_) printer_->newPage();
    }
  }
  // The order matters: the printer is told to abort before the painter's end would finish the job,
  // the painter ends before its device goes, and the file is removed only after the PDF writer has
  // been destroyed and has let go of it.
  void EndDocument(bool aborted) override {
    if (aborted && printer_) printer_->abort();
    if (painter_.isActive()) painter_.end();
    SetPainter(nullptr);
    if (!started_ && pdf_) {
      // A job without a page still leaves a (blank) document behind.
      QPainter blank(pdf_.get());
    }
    pdf_.reset();
    printer_.reset();
    if (aborted && !file_.empty()) std::remove(file_.c_str());
  }

 private:
  // The job's device: StartPrintJob fills either pdf_ or printer_ and leaves the other null.
  std::unique_ptr<QPdfWriter> pdf_;
  std::unique_ptr<QPrinter> printer_;
  // The output path, needed to delete a partial file on abort; empty when the job goes to a real
  // printer.
  std::string file_;
  QPainter painter_;
  bool started_ = false;
};

// Converts device pixels to points, 72 to the inch: 2550 pixels at 300 dpi are 2550 * 72 / 300 =
// 612 points, or 8.5 inches. The max keeps a resolution of 0 from dividing by zero, and ExactMatch
// keeps Qt from snapping to a standard size that is merely close.
QPageSize PageSizeOf(const PrinterInfo& p) {
  return QPageSize(QSizeF(p.page_width * 72.0 / std::max(1, p.dpi_x), p.page_height * 72.0 / std::max(1, p.dpi_y)),
                   QPageSize::Point, QString(), QPageSize::ExactMatch);
}

PrinterInfo PdfPrinter() {
  PrinterInfo p;
  p.name = kPdfPrinterName;
  p.driver = "PDF";
  p.port = "FILE:";
  return p;  // Letter at 300 dpi
}

QString FilterOf(std::string_view filter) {
  // "desc|pat;pat|desc|pat|" -> "desc (pat pat);;desc (pat)"; the blanks
  // around a description or a pattern are not part of it (" *.ht3 " lists
  // the .ht3 files).
  QStringList parts = FromAnsi(filter).split('|');
  QStringList out;
  // Takes the parts in pairs. "Text|*.txt|" splits into three parts, the last one empty; at i = 2
  // there is no partner left, so the loop ends and the closing bar adds no entry.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    patterns = patterns.simplified();
    const QString desc = parts[i].trimmed();
    if (desc.isEmpty() && patterns.isEmpty()) continue;  // the end of a list written "...||"
    // "Tab Files (*.TAB)" already names its patterns.
    if (desc.endsWith(QStringLiteral("(%1)").arg(patterns))) out << desc;
    else out << QStringLiteral("%1 (%2)").arg(desc, patterns);
  }
  return out.join(";;");
}

// The Qt parent for a dialog. The owner may be a child window, as TopOf climbs to its top-level
// one; null means a dialog without a parent.
QWidget* WidgetOf(HWND owner) {
  if (!g_host || !owner) return nullptr;
  return g_host->WindowOf(TopOf(owner));
}

}  // namespace

QtHost::QtHost() = default;
QtHost::~QtHost() = default;

// Picks the buttons, then answers in one of three ways: the default button when boxes answer
// themselves, the closing button when the host is ending, else a real QMessageBox. The first two
// return before any widget is made.
int QtHost::MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  struct Button {
    QMessageBox::StandardButton qt;
    int id;
  };
  std::vector<Button> buttons;
  // Index into buttons of the one Escape presses, or -1 where the box has none. Yes/No keeps -1
  // but sets closing to 1, so ending it answers IDNO; Abort/Retry/Ignore keeps closing at 0, which
  // answers IDABORT.
  int escape = -1;
  int closing = 0;  // the button closing the box stands for where Escape does nothing
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; escape = 1; break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      escape = 2;
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; closing = 1; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; escape = 1; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; escape = 0; break;
  }
  if (escape >= 0) closing = escape;
  const int def = DefaultButton(type);
  if (boxes_answer_ || boxes_logged_ || ending_) {
    // The lengths are passed explicitly because a string_view need not end in a null character.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
  }
  if (boxes_answer_) return def;
  if (ending_) return buttons[static_cast<std::size_t>(closing)].id;
  QMessageBox box(WidgetOf(owner));
  box.setWindowTitle(FromAnsi(caption));
  box.setText(FromAnsi(text));
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  QMessageBox::StandardButtons set;
  for (const Button& b : buttons) set |= b.qt;
  box.setStandardButtons(set);
  for (const Button& b : buttons)
    if (b.id == def) box.setDefaultButton(b.qt);
  if (escape >= 0) box.setEscapeButton(buttons[static_cast<std::size_t>(escape)].qt);
  // Registered before exec, which runs a nested event loop: EndModals may be called from inside it
  // and finds the button to click here. The button exists only once setStandardButtons has run.
  // Boxes can nest, and each removes its own entry when its exec returns.
  open_boxes_.push_back({&box, box.button(buttons[static_cast<std::size_t>(closing)].qt)});
  const int result = box.exec();
  open_boxes_.pop_back();
  // exec returns the StandardButton value pressed, which is mapped back to the platform's id; a
  // result that matches no button counts as Escape, or as the default where there is no Escape
  // button.
  for (const Button& b : buttons)
    if (b.qt == result) return b.id;
  return escape >= 0 ? buttons[static_cast<std::size_t>(escape)].id : def;
}

QWidget* QtHost::FrontModal() const {
  QWidget* w = QApplication::activeModalWidget();
  // The model's own windows are no modal widgets of Qt's; a box or a
  // common dialog is.
  return w && w->isVisible() ? w : nullptr;
}

// The flag is set first, so it holds even when nothing is open. One call ends only the widget in
// front; boxes stacked beneath it need further calls.
void QtHost::EndModals() {
  ending_ = true;
  QWidget* front = FrontModal();
  if (!front) return;
  for (const OpenBox& b : open_boxes_) {
    if (b.box == front) {
      // Clicking makes the box's exec return this button, so the waiting MessageBox call gives its
      // caller a regular answer.
      if (b.closing) b.closing->click();
      return;
    }
  }
  if (auto* dialog = qobject_cast<QDialog*>(front)) dialog->reject();
}

void QtHost::MessageBeep(UINT) { QApplication::beep(); }

void QtHost::OutputDebugString(std::string_view text) {
  // Read at each call. Unset, empty and exactly "0" keep the output quiet; any other value turns
  // it on.
  const char* v = std::getenv("CORVAN_DEBUG_STDERR");
  if (v && *v && std::strcmp(v, "0") != 0) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
}

void QtHost::WindowCreated(HWND hwnd) {
  if (!IsTopLevel(hwnd) || windows_.count(hwnd)) return;
  // The entry is in the map before ModelChanged runs, so WindowOf already finds the window during
  // that first update.
  windows_.emplace(hwnd, std::make_unique<TopWindow>(hwnd));
  windows_[hwnd]->ModelChanged(kChangeVisible);
}

void QtHost::WindowDestroyed(HWND hwnd) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  // Released first, since erasing the entry would otherwise delete the widget on the spot. It is
  // out of the map before hide, so events that hiding sets off no longer find it through WindowOf.
  TopWindow* w = it->second.release();
  windows_.erase(it);
  w->hide();
  w->deleteLater();  // it may be inside one of its own events
}

void QtHost::WindowChanged(HWND hwnd, UINT what) {
  if (auto it = windows_.find(hwnd); it != windows_.end()) {
    it->second->ModelChanged(what);
    return;
  }
  // A child: its top-level window shows its caret and focus.
  if (what & (kChangeCaret | kChangeFocus)) {
    // Only the caret and focus bits are passed up; other changes of a child window are dropped
    // here.
    if (TopWindow* top = WindowOf(TopOf(hwnd))) top->ModelChanged(what & (kChangeCaret | kChangeFocus));
  }
}

void QtHost::MenuChanged(HMENU menu) {
  // Pop-ups are filled when they open; only a menu bar is shown all along.
  for (auto& [hwnd, top] : windows_) {
    if (IsWindow(hwnd) && GetMenu(hwnd) == menu) top->MenuBarChanged();
  }
}

void QtHost::CursorChanged(HCURSOR cursor) {
  const QCursor shape(QtShape(ShapeOf(cursor)));
  for (auto& [hwnd, top] : windows_) top->canvas()->setCursor(shape);
}

// Blocks in the menu's own event loop and returns the chosen action's data as the command number,
// or 0 when the menu is dismissed.
UINT QtHost::TrackPopupMenu(HMENU menu, UINT, POINT screen, HWND owner) {
  QMenu popup(WidgetOf(owner));
  FillMenu(&popup, menu, owner, false);
  QAction* chosen = popup.exec(QPoint(screen.x, screen.y));
  return chosen ? chosen->data().toUInt() : 0;
}

void QtHost::SetClipboardText(std::string_view text) { QGuiApplication::clipboard()->setText(FromAnsi(text)); }

std::string QtHost::GetClipboardText() { return ToAnsi(QGuiApplication::clipboard()->text()); }

// A child window is drawn through its top-level widget. A null handle, or a window with no
// TopWindow, falls back to the base host's surface.
std::unique_ptr<Surface> QtHost::SurfaceForWindow(HWND hwnd) {
  if (hwnd) {
    if (TopWindow* top = WindowOf(TopOf(hwnd))) return top->SurfaceFor(hwnd);
  }
  return Host::SurfaceForWindow(hwnd);
}

// The system's default printer is put in front and the PDF printer goes last, so the PDF printer
// comes first only when the system lists none.
std::vector<PrinterInfo> QtHost::Printers() {
  std::vector<PrinterInfo> out;
  const QPrinterInfo def = QPrinterInfo::defaultPrinter();
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
    PrinterInfo p;
    p.name = ToAnsi(info.printerName());
    p.driver = ToAnsi(info.makeAndModel());
    p.port = p.name;
    QPrinter printer(info, QPrinter::HighResolution);
    p.dpi_x = p.dpi_y = std::max(72, printer.resolution());
    // The full rectangle is the sheet and the paint rectangle its printable part, both in device
    // pixels; the latter's left and top become the offsets from the paper's corner.
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    p.page_width = page.width();
    p.page_height = page.height();
    p.offset_x = paint.left();
    p.offset_y = paint.top();
    p.printable_width = paint.width();
    p.printable_height = paint.height();
    if (info.printerName() == def.printerName()) {
      out.insert(out.begin(), p);
    } else {
      out.push_back(p);
    }
  }
  out.push_back(PdfPrinter());
  return out;
}

// Null means no job: the save dialog was cancelled, the host is ending with no file name known, or
// no printer has that name any more.
std::unique_ptr<Surface> QtHost::StartPrintJob(const PrinterInfo& printer, const PrintJobInfo& job) {
  const QString title = FromAnsi(job.document);
  if (printer.name == kPdfPrinterName) {
    // The job's own output wins, then the path kept by SetPdfOutput, and only then is the person
    // asked.
    std::string file = job.output.empty() ? pdf_output_ : job.output;
    if (file.empty()) {
      if (ending_) return nullptr;
      const QString chosen = QFileDialog::getSaveFileName(nullptr, title, QString(), "PDF (*.pdf)");
      if (chosen.isEmpty()) return nullptr;
      file = chosen.toStdString();
    }
    auto pdf = std::make_unique<QPdfWriter>(QString::fromStdString(file));
    pdf->setResolution(printer.dpi_x);
    pdf->setPageSize(PageSizeOf(printer));
    // Without margins the painter's origin is the corner of the sheet, as setFullPage does for a
    // real printer below, so page coordinates mean the same on both.
    pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf->setTitle(title);
    pdf->setCreator("corvan");
    return std::make_unique<PageSurface>(std::move(pdf), nullptr, file);
  }
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
    // Compared in converted form because Printers() stored the name that way; a character turned
    // into '?' there is turned into '?' here too.
    if (ToAnsi(info.printerName()) != printer.name) continue;
    auto qp = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    qp->setDocName(title);
    qp->setFullPage(true);
    if (!job.output.empty()) qp->setOutputFileName(QString::fromStdString(job.output));
    return std::make_unique<PageSurface>(nullptr, std::move(qp), job.output);
  }
  return nullptr;
}

TopWindow* QtHost::WindowOf(HWND top) const {
  auto it = windows_.find(top);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Gives a null image, not an error, when the window has no TopWindow.
QImage QtHost::Grab(HWND top) const {
  TopWindow* w = WindowOf(top);
  return w ? w->grab().toImage() : QImage();
}

// ---- Start --------------------------------------------------------------------------

namespace {

int TranslateKey(WPARAM key, LPARAM) { return CharOfKey(static_cast<UINT>(key)); }

}  // namespace

bool InstallHostIfDisplay() {
  if (g_host) return true;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool offscreen = platform && std::strcmp(platform, "offscreen") == 0;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Checked before the QApplication is made, because Qt ends the process when it cannot connect to
  // a display.
  if (!offscreen && !(display && *display) && !(wayland && *wayland)) return false;
  if (!QApplication::instance()) {
    // Static because QApplication keeps a reference to argc and uses argv for as long as it lives.
    static int argc = 1;
    static char name[] = "corvan";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives for the rest of the process
  }
  // Made after the application object, as the driver holds QTimers that depend on Qt's event
  // handling. Both are static, so the pointers handed out below stay valid after this function
  // returns.
  static QtLoopDriver driver;
  static QtHost host;
  g_host = &host;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    SetScreenSize(r.width(), r.height());
  }
  SetKeyTranslator(TranslateKey);
  SetLoopDriver(&driver);
  SetHost(&host);
  return true;
}

QtHost* CurrentQtHost() { return g_host; }

// ---- The common dialogs ---------------------------------------------------------

std::optional<std::string> QtHost::AskFileName(const FileDialogRequest& r) {
  if (ending_) return std::nullopt;
  return r.save ? AskSaveFileName(r.owner, r.title, r.filter, r.initial, r.overwrite_prompt)
                : AskOpenFileName(r.owner, r.title, r.filter, r.initial);
}

std::optional<PrinterInfo> QtHost::AskPrinter(HWND owner) {
  if (ending_) return std::nullopt;
  std::string output;
  std::optional<PrinterInfo> chosen = win::qt::AskPrinter(owner, &output);
  // Remembers the file picked in the dialog, so a later StartPrintJob for the PDF printer without
  // an output writes there instead of asking again. It stays set for following jobs until
  // replaced.
  if (chosen && !output.empty()) SetPdfOutput(output);
  return chosen;
}

std::optional<std::string> AskOpenFileName(HWND owner, std::string_view title, std::string_view filter,
                                           std::string_view initial) {
  const QString f = QFileDialog::getOpenFileName(WidgetOf(owner), FromAnsi(title), FromAnsi(initial),
                                                 FilterOf(filter));
  if (f.isEmpty()) return std::nullopt;
  return f.toStdString();
}

std::optional<std::string> AskSaveFileName(HWND owner, std::string_view title, std::string_view filter,
                                           std::string_view initial, bool confirm_overwrite) {
  const QFileDialog::Options options =
      confirm_overwrite ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite);
  const QString f = QFileDialog::getSaveFileName(WidgetOf(owner), FromAnsi(title), FromAnsi(initial),
                                                 FilterOf(filter), nullptr, options);
  if (f.isEmpty()) return std::nullopt;
  return f.toStdString();
}

// Printing to a file is reported as the PDF printer, with the path in *output. A real printer is
// looked up by name in Printers(), which supplies its resolution and page measures; with no host
// installed or no match the result is empty, as on cancel.
std::optional<PrinterInfo> AskPrinter(HWND owner, std::string* output) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, WidgetOf(owner));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty()) {
    if (output) *output = printer.outputFileName().toStdString();
    return PdfPrinter();
  }
  const std::string name = ToAnsi(printer.printerName());
  if (g_host) {
    for (const PrinterInfo& p : g_host->Printers())
      if (p.name == name) return p;
  }
  return std::nullopt;
}

}  // namespace win::qt
