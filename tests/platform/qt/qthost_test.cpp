// The Qt host offscreen: the test window is shown and painted through the
// Qt surface (checked at known pixels of a PNG written and read back), the
// menu bar mirrors the model's menus and delivers choices, mouse and key
// events become the model's input, message boxes answer the button clicked,
// timers and watched descriptors keep running inside Qt's loop, and a
// document printed to the PDF printer reads back with pdftotext.
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QCloseEvent>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "tests/platform/qt/qttest.h"

namespace {

using namespace qttest;

// Each test starts with a freshly painted window and an emptied message record, while the Qt host
// is installed once for the suite. The helpers turn client points into canvas points, send Qt
// events straight to the canvas and settle before returning, so a test can read the result from
// Seen or from the pixels at once.
class QtHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(qttest::InstallOffscreenHost());
  }
  void SetUp() override {
    host = win::qt::CurrentQtHost();
    ASSERT_NE(host, nullptr);
    // The record outlives a single test, so it is emptied before the window is made; what creation
    // itself sends then counts for this test.
    TheSeen() = {};
    t = MakeTestWindow();
    ASSERT_TRUE(t.main);
    top = host->WindowOf(t.main);
    ASSERT_NE(top, nullptr);
    // Pixel checks need a finished paint, so no test body runs until the window has painted at
    // least once.
    ASSERT_TRUE(RunUntil([] { return TheSeen().paints > 0; }));
    Settle();
  }
  void TearDown() override {
    // A test may already have destroyed the window, as the close box test does.
    if (IsWindow(t.main)) DestroyWindow(t.main);
    Settle();
  }
  // A client point of a window of the test as a point of the canvas.
  QPoint CanvasPoint(HWND hwnd, POINT client) const {
    // The point is a copy, so converting it in place leaves the caller's value alone. Going
    // through screen coordinates makes this work for child windows as well as for the main one.
    ClientToScreen(hwnd, &client);
    return QPoint(client.x, client.y) - top->CanvasScreenOrigin();
  }
  QRect CanvasRect(HWND hwnd, RECT client) const {
    const QPoint a = CanvasPoint(hwnd, POINT{client.left, client.top});
    // A RECT leaves out its right and bottom edges, and a QRect built from a size ends on the last
    // pixel inside. A RECT from 10 to 20 becomes 10 pixels wide, with right() at 19 when the left
    // is 10.
    return QRect(a, QSize(client.right - client.left, client.bottom - client.top));
  }
  void Click(HWND hwnd, POINT client) {
    const QPointF p = CanvasPoint(hwnd, client);
    const QPointF g = top->canvas()->mapToGlobal(p);
    // The buttons argument is the state after the event: left held on the press, none held on the
    // release.
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top->canvas(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(top->canvas(), &release);
    Settle();
  }
  void Key(int key, const QString& text) {
    // The text is what gets typed, so keys like End pass an empty string. NoModifier also says
    // that no Shift, Ctrl or Alt is held at this moment, which the modifier test depends on.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(top->canvas(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(top->canvas(), &release);
    Settle();
  }
  std::vector<MSG> Seen(UINT message) const {
    // The matches are copied, so a result kept by a test does not change when more messages are
    // recorded.
    std::vector<MSG> out;
    for (const MSG& m : TheSeen().messages)
      if (m.message == message) out.push_back(m);
    return out;
  }

  win::qt::QtHost* host = nullptr;
  win::qt::TopWindow* top = nullptr;
  TestWindow t;
};

TEST_F(QtHostTest, TheWindowIsPaintedThroughTheQtSurfaceIntoAPng) {
  EXPECT_TRUE(top->isVisible());
  EXPECT_EQ(top->windowTitle(), "Qt host test");
  RECT client;
  GetClientRect(t.main, &client);
  EXPECT_EQ(top->canvas()->size(), QSize(client.right, client.bottom)) << "the canvas is the client area";

  // The whole Qt window (menu bar included), written and read back.
  const QString file = "qthost_window.png";
  ASSERT_TRUE(host->Grab(t.main).save(file));
  const QImage png(file);
  ASSERT_FALSE(png.isNull());
  const int bar = top->menuBar()->isVisible() ? top->menuBar()->height() : 0;
  EXPECT_GT(bar, 0) << "the menu bar is shown";
  // The grab covers the whole Qt window, so canvas coordinates are shifted by this offset to read
  // the PNG; top->image() holds the canvas alone and is read without it.
  const QPoint canvas_at = top->canvas()->pos();
  const QImage& img = top->image();

  // The fill of the custom area, inside and just outside it.
  const QRect area = CanvasRect(t.main, kArea);
  EXPECT_EQ(png.pixel(canvas_at + area.center()), Rgb(kFill));
  EXPECT_EQ(png.pixel(canvas_at + area.topLeft()), Rgb(kFill));
  EXPECT_EQ(png.pixel(canvas_at + area.bottomRight()), Rgb(kFill));
  // bottomRight() is the last filled pixel, so one step further on both axes must already show
  // something else.
  EXPECT_NE(png.pixel(canvas_at + area.bottomRight() + QPoint(1, 1)), Rgb(kFill)) << "right/bottom left out";
  EXPECT_EQ(img.pixel(area.center()), Rgb(kFill));
  // The class background elsewhere.
  EXPECT_EQ(png.pixel(canvas_at + CanvasPoint(t.main, POINT{390, 250})), Rgb(GetSysColor(COLOR_WINDOW)));

  // The text: dark pixels inside its box, none right of it.
  HDC dc = GetDC(t.main);
  // The text is measured in the window's own DC, so the box follows the font in use instead of a
  // fixed size.
  SIZE extent;
  GetTextExtentPoint(dc, kText, static_cast<int>(std::string(kText).size()), &extent);
  ReleaseDC(t.main, dc);
  const QRect text = CanvasRect(t.main, RECT{kTextAt.x, kTextAt.y, kTextAt.x + extent.cx, kTextAt.y + extent.cy});
  EXPECT_GT(DarkPixels(png, text.translated(canvas_at)), 40);
  // A strip 30 pixels wide, starting 4 pixels past the measured box, must be clear; this catches
  // text drawn wider than it was measured.
  EXPECT_EQ(DarkPixels(png, QRect(text.right() + 4, text.top(), 30, text.height()).translated(canvas_at)), 0);

  // The child controls, which the model paints itself: the button's text,
  // the edit's text and the list's items are there.
  RECT b;
  GetClientRect(t.button, &b);
  // The box is drawn in by 4 pixels so that the button's edges do not count as its text; the edit
  // and the list below are drawn in by 2 for the same reason.
  EXPECT_GT(DarkPixels(img, CanvasRect(t.button, RECT{b.left + 4, b.top + 4, b.right - 4, b.bottom - 4})), 20);
  RECT e;
  GetClientRect(t.edit, &e);
  EXPECT_GT(DarkPixels(img, CanvasRect(t.edit, RECT{e.left + 2, e.top + 2, e.right - 2, e.bottom - 2})), 20);
  RECT l;
  GetClientRect(t.list, &l);
  EXPECT_GT(DarkPixels(img, CanvasRect(t.list, RECT{l.left + 2, l.top + 2, l.right - 2, l.bottom - 2})), 40);
  // The parent's fill never lands on its children: the static control
  // inside the custom area keeps its own background.
  RECT in;
  GetClientRect(t.inner, &in);
  EXPECT_NE(img.pixel(CanvasPoint(t.inner, POINT{in.right - 3, in.bottom - 3})), Rgb(kFill));
  // The fill is present beside the static control, so the check above cannot pass merely because
  // nothing was filled.
  EXPECT_EQ(img.pixel(CanvasPoint(t.main, POINT{295, 80})), Rgb(kFill));
}

TEST_F(QtHostTest, TheMenuBarMirrorsTheMenuAndDeliversTheChoice) {
  QMenuBar* bar = top->menuBar();
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[0]->text(), "&File");
  QMenu* file = bar->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  emit file->aboutToShow();  // what opening it does
  // Opening the menu must announce itself exactly once. The items are read only after this,
  // because the handler changes their state while the menu opens.
  ASSERT_EQ(Seen(WM_INITMENUPOPUP).size(), 1u);
  ASSERT_EQ(file->actions().size(), 3);
  EXPECT_EQ(file->actions()[0]->text(), "&Refresh\tF5");
  EXPECT_TRUE(file->actions()[1]->isSeparator());
  EXPECT_FALSE(file->actions()[2]->isEnabled()) << "grayed by the WM_INITMENUPOPUP handler before it showed";
  file->actions()[0]->trigger();
  emit file->aboutToHide();
  Settle();
  const auto commands = Seen(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), kCmdRefresh);

  // A menu bar change shows at once.
  ASSERT_TRUE(ModifyMenu(GetMenu(t.main), 1, MF_BYPOSITION | MF_POPUP, GetSubMenu(GetMenu(t.main), 1).value, "&Info"));
  Settle();
  // Still two entries: the change replaced the second menu's title and did not add a menu.
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[1]->text(), "&Info");
}

TEST_F(QtHostTest, AHighlightedItemIsToldToTheOwner) {
  QMenu* file = top->menuBar()->actions()[0]->menu();
  emit file->aboutToShow();
  ASSERT_EQ(file->actions().size(), 3);
  emit file->actions()[0]->hovered();
  const auto selects = Seen(WM_MENUSELECT);
  ASSERT_EQ(selects.size(), 1u);
  // The item's command is in wParam; lParam packs the flags in its low word and the menu's handle
  // in its high word.
  EXPECT_EQ(selects[0].wParam, static_cast<WPARAM>(kCmdRefresh));
  EXPECT_TRUE(LOWORD(static_cast<DWORD>(selects[0].lParam)) & MF_HILITE);
  EXPECT_EQ(HMENU{HIWORD(static_cast<DWORD>(selects[0].lParam))}, GetSubMenu(GetMenu(t.main), 0));
  emit file->aboutToHide();
  Settle();
  // The first message is the highlight and the second comes from closing, so index 1 is the
  // closing one, marked by flags of 0xFFFF.
  ASSERT_EQ(Seen(WM_MENUSELECT).size(), 2u);
  EXPECT_EQ(LOWORD(static_cast<DWORD>(Seen(WM_MENUSELECT)[1].lParam)), 0xFFFF) << "and that the menu closed";
}

TEST_F(QtHostTest, OwnedWindowsAreDialogsOverTheirOwnerAndPopUpsStayOutOfTheWay) {
  struct Row {
    const char* name;
    DWORD style;
    bool owned;
    Qt::WindowType type;
    bool fixed_size;
    // Whether the minimize and maximize buttons are both expected; the two are checked against the
    // same value.
    bool boxes;
  };
  const Row rows[] = {
      {"a dialog: over its owner", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, true, Qt::Dialog, true, false},
      {"an owned frame with boxes", WS_OVERLAPPEDWINDOW, true, Qt::Window, false, true},
      {"a frame of its own", WS_OVERLAPPEDWINDOW, false, Qt::Window, false, true},
      {"a dropped list or a tip", WS_POPUP | WS_BORDER, true, Qt::ToolTip, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // No row has WS_VISIBLE, so the window type and flags are checked without the window being
    // shown.
    HWND w = CreateWindow("QtTestMain", "", r.style, 60, 60, 200, 120, r.owned ? t.main : HWND{}, HMENU{},
                          HINSTANCE{}, nullptr);
    ASSERT_TRUE(w);
    win::qt::TopWindow* q = host->WindowOf(w);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->windowType(), r.type);
    EXPECT_EQ(q->windowFlags().testFlag(Qt::WindowMinimizeButtonHint), r.boxes);
    EXPECT_EQ(q->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), r.boxes);
    // A fixed size shows in Qt as equal minimum and maximum sizes. WS_OVERLAPPEDWINDOW includes a
    // sizing border, so those two rows must leave a range between them.
    EXPECT_EQ(q->minimumSize() == q->maximumSize(), r.fixed_size) << "sized by the person only with a sizing border";
    if (r.owned) {
      // The transient parent belongs to the native QWindow, so that handle must exist before it
      // can be asked.
      ASSERT_NE(q->windowHandle(), nullptr);
      EXPECT_EQ(q->windowHandle()->transientParent(), top->windowHandle()) << "the window manager keeps it over the owner";
    }
    DestroyWindow(w);
    Settle();
  }
}

TEST_F(QtHostTest, TheCloseBoxOfAWindowAModalDialogDisabledBringsUpTheDialog) {
  HWND dialog = CreateWindow("QtTestMain", "Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 80, 80, 200,
                             100, t.main, HMENU{}, HINSTANCE{}, nullptr);
  ASSERT_TRUE(dialog);
  // Disabling the owner by hand puts it in the state a modal dialog leaves it in, without running
  // a modal loop here.
  EnableWindow(t.main, FALSE);
  SetActiveWindow(t.main);  // as a click on it would
  Settle();
  QCloseEvent close;
  QApplication::sendEvent(top, &close);
  Settle();
  EXPECT_TRUE(IsWindow(t.main)) << "the owner stays";
  EXPECT_EQ(GetActiveWindow(), dialog) << "the dialog comes up";
  // The owner is enabled before the dialog goes, the order in which a modal dialog ends, so that
  // it can take the activation back.
  EnableWindow(t.main, TRUE);
  DestroyWindow(dialog);
  QApplication::sendEvent(top, &close);
  Settle();
  EXPECT_FALSE(IsWindow(t.main)) << "enabled again, it closes";
}

TEST_F(QtHostTest, APopUpMenuAnswersTheItemChosenWithTheKeyboard) {
  HMENU popup = GetSubMenu(GetMenu(t.main), 0);
  // TrackPopupMenu does not return until the menu closes, so the keys are queued first and arrive
  // from inside its loop.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Down highlights the first item, which is Refresh, and Return chooses it.
    for (int key : {Qt::Key_Down, Qt::Key_Return}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(menu, &press);
    }
  });
  // With TPM_RETURNCMD the call returns the chosen command's identifier instead of a plain success
  // value.
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 100, 100, 0, t.main, nullptr), static_cast<BOOL>(kCmdRefresh));
}

TEST_F(QtHostTest, OurOwnWaitingLoopKeepsQtsEventsFlowing) {
  // A modal loop of the program (GetMessage) waits inside Qt: a click that
  // Qt delivers meanwhile reaches the button, and the loop sees its command.
  RECT b;
  GetClientRect(t.button, &b);
  // The delay lets the loop below start waiting first. The events are sent by hand because Click
  // would also settle, and here the program's own loop has to do the handling.
  QTimer::singleShot(20, [&] {
    const QPointF p = CanvasPoint(t.button, POINT{b.right / 2, b.bottom / 2});
    const QPointF g = top->canvas()->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top->canvas(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(top->canvas(), &release);
  });
  MSG m;
  // The record is checked before each wait, so the loop does not block again once the command has
  // come. GetMessage gives 0 for WM_QUIT and -1 on an error, and both end the loop.
  while (Seen(WM_COMMAND).empty() && GetMessage(&m, HWND{}, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  ASSERT_EQ(Seen(WM_COMMAND).size(), 1u);
  EXPECT_EQ(LOWORD(Seen(WM_COMMAND)[0].wParam), kIdButton);
}

TEST_F(QtHostTest, MouseAndKeysBecomeTheModelsInput) {
  RECT b;
  GetClientRect(t.button, &b);
  // A client rectangle starts at 0,0, so half of right and bottom is the middle of the button.
  Click(t.button, POINT{b.right / 2, b.bottom / 2});
  const auto commands = Seen(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), kIdButton);
  EXPECT_EQ(HIWORD(commands[0].wParam), BN_CLICKED);

  // Typing into the edit: select its text with a click, End, then keys.
  Click(t.edit, POINT{5, 5});
  EXPECT_EQ(GetFocus(), t.edit);
  // End moves the caret behind the existing "edit me", so the two characters typed next are
  // appended.
  Key(Qt::Key_End, QString());
  Key(Qt::Key_Exclam, "!");
  Key(Qt::Key_A, "A");
  char buf[64] = {};
  GetWindowText(t.edit, buf, sizeof buf);
  EXPECT_STREQ(buf, "edit me!A") << "the characters Qt gave, shift state included";
}

TEST_F(QtHostTest, AModifierLetGoWhileAMenuHadTheKeyboardIsLetGoInTheModel) {
  // Alt+E opens a menu of Qt's: the canvas hears Alt pressed, the menu
  // hears it let go. Keys typed after it are plain keys again.
  Click(t.edit, POINT{5, 5});
  ASSERT_EQ(GetFocus(), t.edit);
  Key(Qt::Key_End, QString());
  // Only the press is sent and no release follows, as when a menu takes the keyboard in between.
  QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  QApplication::sendEvent(top->canvas(), &alt);
  Settle();
  ASSERT_TRUE(win::KeyIsDown(VK_MENU));
  // This key event carries no modifiers, and from that the model has to conclude that Alt is up
  // before it handles the x.
  Key(Qt::Key_X, "x");
  EXPECT_FALSE(win::KeyIsDown(VK_MENU));
  char buf[64] = {};
  GetWindowText(t.edit, buf, sizeof buf);
  EXPECT_STREQ(buf, "edit mex") << "x is typed, not taken as Alt+X";

  // The same for Ctrl: Ctrl+key is read with the Ctrl that is held now.
  QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  QApplication::sendEvent(top->canvas(), &ctrl);
  Settle();
  ASSERT_TRUE(win::KeyIsDown(VK_CONTROL));
  // Mouse events carry the modifier state too, so a click corrects a stale Ctrl just as a key
  // does.
  Click(t.edit, POINT{5, 5});
  EXPECT_FALSE(win::KeyIsDown(VK_CONTROL)) << "a click without Ctrl held";
}

TEST_F(QtHostTest, AMessageBoxAnswersTheButtonClicked) {
  // MessageBox blocks until it is answered, so the click is queued beforehand and runs inside the
  // box's own loop.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Save the changes?");
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(MessageBox(t.main, "Save the changes?", "Korvel", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &esc);
  });
  EXPECT_EQ(MessageBox(t.main, "Stop?", "Korvel", MB_OKCANCEL), IDCANCEL) << "Escape is Cancel";
}

// The save dialog's filter as reports writes it, blanks around the bars
// included: each entry lists its pattern.
TEST_F(QtHostTest, AFileDialogsFilterDropsTheBlanksAroundItsPatterns) {
  // Declared outside the callback, because the dialog is gone by the time the list is compared.
  QStringList filters;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    // Rejecting the dialog makes the call below return nullopt; the filters have to be read before
    // this.
    dialog->reject();
  });
  // The bars separate pairs of description and pattern, and a double bar ends the list, so these
  // six fields make three filters.
  EXPECT_EQ(win::qt::AskSaveFileName(t.main, "Save", "Tabbed Files (*.tab) | *.tab | HTML3 Pages (*.ht3) |   "
                                     "          *.ht3 | All Files (*.*) | *.* ||",
                                     "*.tab", true),
            std::nullopt);
  EXPECT_EQ(filters, (QStringList{"Tabbed Files (*.tab)", "HTML3 Pages (*.ht3)", "All Files (*.*)"}))
      << filters.join("|").toStdString();
}

TEST_F(QtHostTest, TimersAndWatchedDescriptorsRunInsideQtsLoop) {
  // The timer below is waited for in real time, so the clock must not be the manual one.
  ASSERT_FALSE(win::ManualClock());
  ASSERT_TRUE(win::SetWindowTimer(t.main, 7, 20));
  // Two ticks show that the timer repeats and does not fire just once.
  EXPECT_TRUE(RunUntil([this] { return Seen(WM_TIMER).size() >= 2; }));
  win::KillWindowTimer(t.main, 7);
  EXPECT_EQ(Seen(WM_TIMER)[0].wParam, 7u);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string got;
  win::WatchFd(fds[0], [&] {
    char c[16];
    const ssize_t n = read(fds[0], c, sizeof c);
    // The bytes are appended because a pipe may deliver them in more than one read.
    if (n > 0) got.append(c, static_cast<std::size_t>(n));
  });
  win::PumpMessages();  // the watch is armed in Qt's loop
  ASSERT_EQ(write(fds[1], "ping", 4), 4);
  EXPECT_TRUE(RunUntil([&] { return got == "ping"; }));
  // The watch is removed before the descriptors are closed, so the loop is not left watching a
  // closed one or calling back into locals of this test.
  win::UnwatchFd(fds[0]);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(QtHostTest, APagePrintedToThePdfPrinterReadsBack) {
  const auto printers = host->Printers();
  auto pdf = std::find_if(printers.begin(), printers.end(),
                          [](const win::PrinterInfo& p) { return p.name == win::qt::kPdfPrinterName; });
  // This has to be fatal, since the iterator is dereferenced below.
  ASSERT_NE(pdf, printers.end());
  const std::string file = "qthost_print.pdf";
  // A file left by an earlier run is removed, so the text read back comes from this job.
  std::remove(file.c_str());
  HDC dc = win::CreatePrinterDC(*pdf);
  ASSERT_TRUE(dc);
  DOCINFO info;
  info.cbSize = sizeof info;
  info.lpszDocName = "Report";
  info.lpszOutput = file.c_str();
  ASSERT_GT(StartDoc(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  // The last argument is the length in characters: 9 for "Quarterly", 1 for the blank and 11 for
  // "Utilization" make 21.
  TextOut(dc, 300, 300, "Quarterly Utilization", 21);
  Rectangle(dc, 300, 400, 1200, 600);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  TextOut(dc, 300, 300, "Second page", 11);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  const std::string text = qttest::PdfText(file);
  // A fatal assertion inside a helper leaves only the helper, so the test checks for a failure
  // itself before using the text.
  ASSERT_FALSE(::testing::Test::HasFailure());
  const auto first = text.find("Quarterly Utilization");
  // pdftotext ends each page with a form feed, so the first one marks the end of page one.
  const auto page_break = text.find('\f');
  const auto second = text.find("Second page");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, page_break);
  EXPECT_GT(second, page_break) << "one page each";

  // An aborted job leaves no file behind.
  const std::string aborted = "qthost_aborted.pdf";
  dc = win::CreatePrinterDC(*pdf);
  // The job description is reused; only the output name differs from the first job.
  info.lpszOutput = aborted.c_str();
  ASSERT_GT(StartDoc(dc, &info), 0);
  StartPage(dc);
  TextOut(dc, 10, 10, "x", 1);
  // The job is aborted with its page still open, so neither EndPage nor EndDoc is called.
  AbortDoc(dc);
  DeleteDC(dc);
  EXPECT_NE(access(aborted.c_str(), F_OK), 0);
}

}  // namespace
