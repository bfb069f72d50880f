// One top-level window of the model shown as a real Qt window.
//
// The Qt host (qthost.h) makes a TopWindow for every top-level window of the
// model and keeps it in step with it: geometry, visibility, title, enabled
// and active state, the menu bar. The window's contents (its client area,
// scroll bars and every child control, which the model paints itself
// through the GDI) live in a QImage, the backing store that the window's
// surfaces (SurfaceFor) paint on and that paintEvent copies to the screen.
// The caption and frame are Qt's (the window manager's); a window without a
// caption shows its whole window rectangle, frame included. The menu bar is
// a QMenuBar that mirrors the model's menu: a pop-up is filled when it opens
// (after WM_INITMENUPOPUP) and a choice goes back through ChooseMenuItem.
// Mouse and key events become win::MouseInput / KeyInput / CharInput.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <memory>

#include "platform/qt/qtsurface.h"
#include "platform/win/windef.h"

class QMenu;

namespace win::qt {

class Canvas;

class TopWindow final : public QMainWindow {
 public:
  explicit TopWindow(HWND hwnd);
  ~TopWindow() override;

  HWND hwnd() const { return hwnd_; }
  // Follows the model: the bits of a WindowChange note.
  void ModelChanged(UINT what);
  // The model's menu bar changed (or was set).
  void MenuBarChanged();
  // The Qt window of the model window's owner (null: it has none); the
  // window manager keeps this window over it.
  void SetOwner(TopWindow* owner);
  // A surface for hwnd (this window or one of its descendants).
  std::unique_ptr<Surface> SurfaceFor(HWND hwnd);
  // The contents as last painted (client area, scroll bars, children).
  const QImage& image() const { return image_; }
  // Where the image's (0, 0) is in the model's screen coordinates.
  QPoint CanvasScreenOrigin() const;
  QWidget* canvas() const;

  // Qt made this window active (the person clicked it, the program came
  // back from another one): the model's active window follows.
  void HostActivated();

  // Qt's events for the canvas.
  void PaintCanvas(QPainter& p);
  void CanvasResized();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class Canvas;
  void SyncGeometry();
  void SyncVisible();
  // Activates and raises the dialog that disabled this window.
  void BringUpEnabledPopup();
  QPainter* AcquirePainter();
  void ReleasePainter();

  HWND hwnd_;
  Canvas* canvas_;
  QImage image_;
  QPainter painter_;
  int painters_ = 0;
  QPoint canvas_offset_;  // the image's (0, 0) in the window's coordinates
  bool syncing_ = false;
  bool menu_open_ = false;
  bool menu_dirty_ = false;
};

// Fills a QMenu from a model pop-up. post: the chosen item goes to owner
// through ChooseMenuItem (menu bars); otherwise each action carries its id
// as data (TrackPopupMenu answers it).
void FillMenu(QMenu* menu, HMENU popup, HWND owner, bool post);

// The top-level window a window belongs to (itself when it is one).
HWND TopOf(HWND hwnd);

// The key state of input: a Qt key as a virtual key (0: none).
UINT VirtualKeyOf(int qt_key);
// The character the last press of vk gave (the key translator), -1: none.
int CharOfKey(UINT vk);

}  // namespace win::qt
