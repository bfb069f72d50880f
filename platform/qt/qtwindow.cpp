// A top-level window of the model as a QMainWindow with a painted canvas.
#include "platform/qt/qtwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <array>
#include <string>
#include <string_view>

#include "platform/qt/qthost.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/paint.h"
#include "platform/win/syscolor.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace win::qt {

namespace {

// Shows a model window as a Qt window and feeds what the person does back to the model. Windows
// draw through SurfaceFor into image_, which the canvas copies to the screen; ModelChanged brings
// geometry, title, menu, visibility and activation into line. In return Canvas passes on mouse and
// keys, moves and resizes become SetWindowPos, and the close box becomes a posted WM_SYSCOMMAND.
// syncing_ marks changes that began in the model, so that the Qt events they set off are not sent
// back. The table here holds the character each key last brought, for CharOfKey.
std::array<int, 256>& KeyChars() {
  static std::array<int, 256> chars = [] {
    std::array<int, 256> a;
    a.fill(-2);  // -2: no key from Qt yet
    return a;
  }();
  return chars;
}

// The model's modifier keys follow what Qt says is held; except the key
// an event is about, whose own press or release the event brings.
void SyncModifiers(Qt::KeyboardModifiers held, UINT except = 0) {
  // For the key the event is about, the model's own state is handed back unchanged, and KeyInput
  // then makes the change. Pressing Ctrl with Shift held takes Shift from Qt and leaves Ctrl up
  // until KeyInput.
  const bool shift = except == VK_SHIFT ? win::KeyIsDown(VK_SHIFT) : (held & Qt::ShiftModifier) != 0;
  const bool ctrl = except == VK_CONTROL ? win::KeyIsDown(VK_CONTROL) : (held & Qt::ControlModifier) != 0;
  const bool alt = except == VK_MENU ? win::KeyIsDown(VK_MENU) : (held & Qt::AltModifier) != 0;
  win::SyncModifierKeys(shift, ctrl, alt);
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, hence the comparison: a window with a thin
// border alone is not framed.
bool Framed(HWND hwnd) { return (static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & WS_CAPTION) == WS_CAPTION; }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// What the window manager is told a top-level window of the model is. A
// pop-up without a caption (a dropped list, a tip) is the model's to place
// and never takes the keyboard, so the window manager keeps out of it; an
// owned window with a caption and neither a minimize nor a maximize box
// is a dialog, and so is every window of the dialog class; the caption
// has the buttons the style asks for.
Qt::WindowFlags FlagsOf(HWND hwnd) {
  const DWORD style = StyleOf(hwnd);
  if (!Framed(hwnd))
    return ((style & WS_POPUP) ? Qt::ToolTip : Qt::Window) | Qt::FramelessWindowHint;
  char cls[32] = {};
  GetClassName(hwnd, cls, sizeof cls);
  const bool boxes = (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
  const bool dialog = std::string_view(cls) == kDialogClass || (!boxes && GetWindow(hwnd, GW_OWNER));
  // CustomizeWindowHint switches off Qt's default decorations, so the caption gets only the
  // buttons added below.
  Qt::WindowFlags f = (dialog ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
  if (style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
  return f;
}

QRect ScreenRect(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  // Built from width and height because a RECT leaves its right edge out: 100 to 300 is 200 wide,
  // though QRect::right() then says 299.
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

// ---- The canvas ---------------------------------------------------------------

class Canvas final : public QWidget {
 public:
  explicit Canvas(TopWindow* top) : QWidget(top), top_(top) {
    // Without tracking Qt reports moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The canvas paints its whole area from the image, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    top_->PaintCanvas(p);
  }
  void resizeEvent(QResizeEvent*) override { top_->CanvasResized(); }
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, true); }
  // Qt sends this in place of the second press, so it goes on as an ordinary button down;
  // otherwise the model would miss that press.
  void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, true); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, false); }
  void mouseMoveEvent(QMouseEvent* e) override {
    win::MouseInput(WM_MOUSEMOVE, ScreenPoint(e->position().toPoint()));
  }
  void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }
  void focusInEvent(QFocusEvent* e) override {
    // Keys let go while another window or a menu had the keyboard.
    SyncModifiers(QGuiApplication::queryKeyboardModifiers());
    QWidget::focusInEvent(e);
  }
  bool focusNextPrevChild(bool) override { return false; }  // Tab is a key of the model

 private:
  POINT ScreenPoint(QPoint p) const {
    // Worked out from the model's window position, not from Qt's global one, so a click hits the
    // right child even when the two disagree for a moment. Origin (104, 142) and point (10, 5)
    // give (114, 147).
    const QPoint s = top_->CanvasScreenOrigin() + p;
    return POINT{s.x(), s.y()};
  }
  void Mouse(QMouseEvent* e, bool down) {
    UINT msg = 0;
    switch (e->button()) {
      case Qt::LeftButton: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
      case Qt::RightButton: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
      case Qt::MiddleButton: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
      default: return;
    }
    // Before the input, so that code handling the click finds Shift and Ctrl as they were held.
    SyncModifiers(e->modifiers());
    win::MouseInput(msg, ScreenPoint(e->position().toPoint()));
  }
  void Key(QKeyEvent* e, bool down) {
    const UINT vk = VirtualKeyOf(e->key());
    const std::string text = FromQString(e->text());
    // An ASCII character comes from its key through the translator; any
    // other follows the key as its UTF-8 bytes, a WM_CHAR each.
    const bool ascii = text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80;
    // -1 records that Qt has reported the key and it makes no ASCII character. That differs from
    // -2, for which CharOfKey falls back on a US keyboard.
    const int ch = ascii ? text[0] : -1;
    SyncModifiers(e->modifiers(), vk);
    if (vk != 0) {
      // Stored before KeyInput, so that CharOfKey already has this press's character when the key
      // is translated. A release leaves the entry alone.
      if (down) KeyChars()[vk & 0xFF] = ch;
      win::KeyInput(vk, down, 1);
    } else if (down && ch > 0) {
      // A key with no virtual key code still brings its ASCII character, sent directly because
      // there is no key to translate it from.
      win::CharInput(static_cast<UINT>(ch));
    }
    if (down && !ascii && !text.empty() && static_cast<unsigned char>(text[0]) >= 0x80) {
      // An e with an acute accent goes in as 0xC3 and then 0xA9. The cast keeps bytes above 0x7F
      // from turning into huge numbers where char is signed.
      for (char b : text) win::CharInput(static_cast<unsigned char>(b));
    }
  }
  TopWindow* top_;
};

HWND TopOf(HWND hwnd) {
  while (hwnd && (static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & WS_CHILD)) hwnd = GetParent(hwnd);
  // Null goes in and out as null. The climb stops at the first window without WS_CHILD, not at the
  // last parent, because GetParent of a pop-up answers its owner, which is another top-level
  // window.
  return hwnd;
}

// ---- Keys -------------------------------------------------------------------------

UINT VirtualKeyOf(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
  static constexpr const char* kShiftedDigits = ")!@#$%^&*(";
  // Qt names a key by the symbol it makes, so Shift+1 arrives as '!'. The place in the string is
  // the digit: '!' is at 1, '(' at 9. The order is that of a US keyboard.
  for (int d = 0; d < 10; ++d)
    if (key == kShiftedDigits[d]) return static_cast<UINT>('0' + d);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Shift+Tab reaches Qt as Backtab; the model gets VK_TAB and learns of Shift from the
    // modifiers.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma: case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus: case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period: case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash: case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    // 0 means no virtual key; Canvas::Key then sends no key, only the character if there is one.
    default: return 0;
  }
}

int CharOfKey(UINT vk) {
  // A stored -1 is answered as it is: the key makes no ASCII character, and the US layout below
  // must not invent one.
  if (vk < 256 && KeyChars()[vk] != -2) return KeyChars()[vk];
  // A key that did not come from Qt (a test's KeyInput): a US keyboard.
  const bool shift = win::KeyIsDown(VK_SHIFT);
  // 'C' is 0x43; without Shift it becomes 0x43 - 0x41 + 0x61 = 0x63, 'c'.
  if (vk >= 'A' && vk <= 'Z') return static_cast<int>(shift ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<int>(vk);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_TAB: return '\t';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_ESCAPE: return 0x1B;
    default: return -1;
  }
}

// ---- Menus --------------------------------------------------------------------------

void FillMenu(QMenu* menu, HMENU popup, HWND owner, bool post) {
  // clear() removes the actions, but the submenus are children of the menu and would pile up with
  // each refill. They go by deleteLater because this can run inside a signal of a menu.
  for (QMenu* old : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
  menu->clear();
  int index = 0;
  for (const MenuItemInfo& item : MenuItems(popup)) {
    const bool disabled = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    if (item.flags & MF_SEPARATOR) {
      menu->addSeparator();
      // Separators count too, so the index stays the item's position in the model's menu: in Open,
      // separator, Exit, Exit is 2.
      ++index;
      continue;
    }
    QAction* shown = nullptr;
    if (item.flags & MF_POPUP) {
      QMenu* sub = menu->addMenu(ToQString(item.text));
      shown = sub->menuAction();
      sub->setEnabled(!disabled);
      const HMENU sub_popup = item.popup;
      const int sub_index = index;
      // The lambda keeps copies, since `item` is gone when the menu opens. InitMenuPopup runs
      // before the filling, so changes the owner makes to the items then are already shown.
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, sub_popup, sub_index, owner, post] {
        if (post) InitMenuPopup(owner, sub_popup, sub_index, false);
        FillMenu(sub, sub_popup, owner, post);
      });
      // Without post no InitMenuPopup is sent, so the submenu can be filled at once.
      if (!post) FillMenu(sub, sub_popup, owner, post);
    } else {
      QAction* action = menu->addAction(ToQString(item.text));
      shown = action;
      action->setEnabled(!disabled);
      action->setCheckable((item.flags & MF_CHECKED) != 0);
      action->setChecked((item.flags & MF_CHECKED) != 0);
      // The id travels with the action, so a choice can be read from it when post is false and no
      // command is connected.
      action->setData(item.id);
      if (post) {
        const UINT id = item.id;
        QObject::connect(action, &QAction::triggered, action, [owner, id] { ChooseMenuItem(owner, id); });
      }
    }
    // The owner hears which item is highlighted (its frame shows the prompt).
    const int at = index;
    QObject::connect(shown, &QAction::hovered, shown, [owner, popup, at] { SelectMenuItem(owner, popup, at); });
    ++index;
  }
}

// ---- The window ------------------------------------------------------------------------

TopWindow::TopWindow(HWND hwnd) : hwnd_(hwnd), canvas_(new Canvas(this)) {
  setCentralWidget(canvas_);
  // Set before the window is first shown, because setWindowFlags hides a window that is visible.
  setWindowFlags(FlagsOf(hwnd));
  if (windowFlags().testFlag(Qt::ToolTip)) setAttribute(Qt::WA_ShowWithoutActivating);
  char title[512] = {};
  GetWindowText(hwnd, title, sizeof title);
  setWindowTitle(ToQString(title));
  // The menu bar comes before the geometry, which adds the bar's height to the window.
  MenuBarChanged();
  SyncGeometry();
}

TopWindow::~TopWindow() {
  // The painter has to end before image_, its device, goes away. Surfaces still alive would call
  // ReleasePainter on a window that is gone, so they must go first.
  if (painter_.isActive()) painter_.end();
}

QWidget* TopWindow::canvas() const { return canvas_; }

QPoint TopWindow::CanvasScreenOrigin() const { return ScreenRect(hwnd_).topLeft() + canvas_offset_; }

void TopWindow::SyncGeometry() {
  if (!IsWindow(hwnd_)) return;
  const NonClientLayout nc = GetNonClientLayout(hwnd_);
  QRect content(nc.window.left, nc.window.top, nc.window.right - nc.window.left, nc.window.bottom - nc.window.top);
  if (Framed(hwnd_)) {
    // Qt and the window manager draw the frame, caption and menu bar of a framed window, so the
    // canvas begins below the lowest of the model's. With inner top 4, caption to 23 and menu bar
    // to 42 it starts at 42. An unframed window is canvas throughout.
    const int top = std::max({nc.inner.top, nc.caption.bottom, nc.menubar.bottom});
    content = QRect(nc.inner.left, top, nc.inner.right - nc.inner.left, nc.inner.bottom - top);
  }
  canvas_offset_ = content.topLeft();
  // An image of size 0 is null and cannot be painted on, so each side is at least 1.
  const QSize size = content.size().expandedTo(QSize(1, 1));
  if (image_.size() != size) {
    // Surfaces may still hold painter_. It has to end before its image is replaced and begin again
    // on the new one, so that their pointer stays good.
    const bool active = painter_.isActive();
    if (active) painter_.end();
    image_ = QImage(size, QImage::Format_RGB32);
    image_.fill(ToQColor(GetSysColor(COLOR_WINDOW)));
    if (active) painter_.begin(&image_);
    // A new backing store: everything is painted again.
    RedrawWindow(hwnd_, nullptr, HRGN{}, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  const int bar = GetMenu(hwnd_) ? menuBar()->sizeHint().height() : 0;
  // Qt's menu bar sits above the canvas inside the window, so the window starts that much higher.
  // With the canvas due at y 142 and a bar of 22, it is placed at 120 and made 22 taller.
  const QPoint at = CanvasScreenOrigin() - QPoint(0, bar);
  const QSize whole(size.width(), size.height() + bar);
  // The calls below can deliver move and resize events at once; moveEvent and CanvasResized ignore
  // them while this is set.
  syncing_ = true;
  // Only a window with a sizing border can be sized by the person.
  if (StyleOf(hwnd_) & WS_THICKFRAME) {
    // Lifts the limits an earlier setFixedSize may have left when the style has changed.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    setFixedSize(whole);
  }
  setGeometry(QRect(at, whole));
  syncing_ = false;
  canvas_->update();
}

void TopWindow::CanvasResized() {
  if (syncing_ || !IsWindow(hwnd_)) return;
  const QSize want = canvas_->size();
  if (want == image_.size() || want.isEmpty()) return;
  // The person resized the window: the model follows, then the image.
  const QRect r = ScreenRect(hwnd_);
  // The frame's share stays the same: a window 400 wide with an image of 392, whose canvas is now
  // 492, becomes 400 + 492 - 392 = 500.
  const int cx = r.width() + want.width() - image_.width();
  const int cy = r.height() + want.height() - image_.height();
  SetWindowPos(hwnd_, HWND{}, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TopWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (syncing_ || !IsWindow(hwnd_) || !isVisible()) return;
  const QPoint canvas_global = canvas_->mapToGlobal(QPoint(0, 0));
  // The canvas is what both sides agree on, so the model's corner is found by taking the canvas
  // offset back off.
  const QPoint want = canvas_global - canvas_offset_;
  const QRect r = ScreenRect(hwnd_);
  // Stops the echo: a move that came from the model already matches and is not sent again.
  if (want == r.topLeft()) return;
  SetWindowPos(hwnd_, HWND{}, want.x(), want.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TopWindow::SyncVisible() {
  const bool visible = IsWindowVisible(hwnd_) != 0;
  if (!visible) {
    if (isVisible()) hide();
    return;
  }
  if (IsIconic(hwnd_)) {
    showMinimized();
  } else if (!isVisible() || isMinimized()) {
    // The size and place are set before showing, so the window does not appear elsewhere first.
    SyncGeometry();
    showNormal();
  }
}

void TopWindow::ModelChanged(UINT what) {
  if (!IsWindow(hwnd_)) return;
  if (what & (kChangeGeometry | kChangeStyle | kChangeMenu)) {
    // The menu bar is rebuilt before SyncGeometry measures its height.
    if (what & kChangeMenu) MenuBarChanged();
    SyncGeometry();
  }
  if (what & kChangeText) {
    char title[512] = {};
    GetWindowText(hwnd_, title, sizeof title);
    setWindowTitle(ToQString(title));
  }
  if (what & kChangeEnabled) setEnabled(IsWindowEnabled(hwnd_) != 0);
  // Visibility comes before activation, because a window only now shown must pass the isVisible
  // test below.
  if (what & kChangeVisible) SyncVisible();
  if ((what & kChangeActive) && GetActiveWindow() == hwnd_ && isVisible() && !isActiveWindow()) {
    // Keeps changeEvent from reporting this activation back to the model, where it came from.
    syncing_ = true;
    raise();
    activateWindow();
    syncing_ = false;
  }
  if (what & (kChangeCaret | kChangeFocus)) {
    // The caret is not part of the image, so showing, moving or hiding it takes just a repaint.
    canvas_->update();
    // The model's child windows have no Qt widgets of their own; whichever has the focus, the keys
    // come through the canvas.
    if ((what & kChangeFocus) && GetFocus() && TopOf(GetFocus()) == hwnd_) canvas_->setFocus();
  }
}

void TopWindow::MenuBarChanged() {
  // A rebuild would delete the menu the person has open. It is put off until the menu has closed,
  // and several changes meanwhile cost one rebuild.
  if (menu_open_) {
    menu_dirty_ = true;
    return;
  }
  menu_dirty_ = false;
  QMenuBar* bar = menuBar();
  for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
  bar->clear();
  const HMENU menu = GetMenu(hwnd_);
  bar->setVisible(static_cast<bool>(menu));
  if (!menu) return;
  int index = 0;
  for (const MenuItemInfo& item : MenuItems(menu)) {
    const bool disabled = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    if (item.flags & MF_POPUP) {
      QMenu* sub = bar->addMenu(ToQString(item.text));
      sub->setEnabled(!disabled);
      const HMENU popup = item.popup;
      const int at = index;
      const HWND owner = hwnd_;
      QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub, popup, at, owner] {
        // Set before InitMenuPopup, in which the owner may change its menus and so call
        // MenuBarChanged.
        menu_open_ = true;
        InitMenuPopup(owner, popup, at, false);
        FillMenu(sub, popup, owner, true);
      });
      QObject::connect(sub->menuAction(), &QAction::hovered, sub, [menu, at, owner] {
        SelectMenuItem(owner, menu, at);
      });
      QObject::connect(sub, &QMenu::aboutToHide, sub, [this, owner] {
        // The choice (if any) is delivered after the menu hides.
        QTimer::singleShot(0, this, [this, owner] {
          // Has to be false before MenuBarChanged is called below, which would otherwise only put
          // itself off again.
          menu_open_ = false;
          if (IsWindow(owner)) EndMenuSession(owner);
          if (menu_dirty_) MenuBarChanged();
          // The keys go back to the model's windows, not to Qt's menu bar
          // (which keeps them after Escape until a second one came).
          if (!focusWidget() || focusWidget() == menuBar()) canvas_->setFocus();
        });
      });
    } else if (!(item.flags & MF_SEPARATOR)) {
      QAction* action = bar->addAction(ToQString(item.text));
      action->setEnabled(!disabled);
      const UINT id = item.id;
      const HWND owner = hwnd_;
      QObject::connect(action, &QAction::triggered, action, [owner, id] { ChooseMenuItem(owner, id); });
    }
    // Separators are not shown in the bar but still count, so positions match the model's.
    ++index;
  }
}

QPainter* TopWindow::AcquirePainter() {
  // A device takes only one active painter at a time, so all surfaces of the window share this one
  // and it is counted. Prepare resets its state with every call, which lets surfaces be used in
  // turn.
  if (painters_++ == 0) {
    painter_.begin(&image_);
  }
  return &painter_;
}

void TopWindow::ReleasePainter() {
  // Each AcquirePainter needs exactly one release. The last one ends the painter and asks for the
  // repaint that brings the new picture to the screen.
  if (--painters_ == 0) {
    painter_.end();
    canvas_->update();
  }
}

std::unique_ptr<Surface> TopWindow::SurfaceFor(HWND hwnd) {
  const QPoint origin = CanvasScreenOrigin();
  const QRect own = ScreenRect(hwnd).translated(-origin);
  // Where the window may draw: inside itself and every parent, never over
  // its visible children (as if every window clipped its children).
  QRegion region(own);
  // For the top window itself the loop does nothing. For a child it stops below hwnd_, whose
  // limits the image sets in the next step.
  for (HWND p = GetParent(hwnd); p && p != hwnd_ && hwnd != hwnd_; p = GetParent(p))
    region = region.intersected(ScreenRect(p).translated(-origin));
  region = region.intersected(QRect(QPoint(0, 0), image_.size()));
  for (HWND child : ZOrderChildren(hwnd)) {
    if (IsWindowVisible(child)) region -= QRegion(ScreenRect(child).translated(-origin));
  }
  // PainterSurface takes an empty region as no limit at all, so a pixel outside the image stands
  // in for nothing.
  if (region.isEmpty()) region = QRegion(QRect(-1, -1, 1, 1));  // nothing visible: clip everything
  QPainter* p = AcquirePainter();
  // For a framed top window the offset is negative: with the canvas at (4, 42) in the window, its
  // corner is at (-4, -42), and what the model draws on its caption falls outside the image.
  auto surface = std::make_unique<PainterSurface>(p, own.topLeft(), region, true);
  // The lambda refers to this window, so the surface must be gone before the window is.
  surface->SetOnDone([this] { ReleasePainter(); });
  return surface;
}

void TopWindow::PaintCanvas(QPainter& p) {
  // The caret is painted over the copy on the screen, never into image_, so no surface or GetPixel
  // ever meets it.
  p.drawImage(QPoint(0, 0), image_);
  const CaretState caret = Caret();
  if (caret.hwnd && caret.visible && IsWindow(caret.hwnd) && TopOf(caret.hwnd) == hwnd_) {
    POINT at = caret.pos;
    ClientToScreen(caret.hwnd, &at);
    const QPoint c = QPoint(at.x, at.y) - CanvasScreenOrigin();
    p.fillRect(QRect(c, QSize(std::max(1, caret.cx), std::max(1, caret.cy))), Qt::black);
  }
}

void TopWindow::closeEvent(QCloseEvent* event) {
  // The model decides: the close box is a system command. A window a modal
  // dialog disabled does not close: its dialog comes up instead.
  event->ignore();
  if (!IsWindow(hwnd_)) return;
  if (IsWindowEnabled(hwnd_)) {
    // Posted and not sent, so the model handles the command after Qt has finished with this event.
    PostMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    MessageBeep(0);
    BringUpEnabledPopup();
  }
}

void TopWindow::BringUpEnabledPopup() {
  const HWND popup = EnabledPopup(hwnd_);
  if (!popup) return;
  // The model is told first; when Qt then activates the dialog, HostActivated finds it active
  // already and does nothing.
  SetActiveWindow(popup);
  QtHost* host = CurrentQtHost();
  if (TopWindow* w = host ? host->WindowOf(popup) : nullptr; w && w->isVisible()) {
    w->raise();
    w->activateWindow();
  }
}

void TopWindow::SetOwner(TopWindow* owner) {
  // The window manager keeps a window over the one it is transient for.
  if (!owner) {
    // Without a native window there is no transient parent to clear.
    if (windowHandle()) windowHandle()->setTransientParent(nullptr);
    return;
  }
  owner->winId();
  winId();  // both have their native windows from here on
  if (windowHandle() && owner->windowHandle()) windowHandle()->setTransientParent(owner->windowHandle());
}

void TopWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Only gaining the activation is passed on. Losing it is not, and neither is one that
  // ModelChanged brought about.
  if (event->type() == QEvent::ActivationChange && !syncing_ && isActiveWindow()) HostActivated();
}

void TopWindow::HostActivated() {
  if (!IsWindow(hwnd_)) return;
  if (!IsWindowEnabled(hwnd_)) {
    BringUpEnabledPopup();  // the person clicked a window a modal dialog disabled
  } else if (GetActiveWindow() != hwnd_) {
    // Done only when the model has another window active, which keeps the two sides from
    // activating each other in turn.
    SetActiveWindow(hwnd_);
  }
}

}  // namespace win::qt
