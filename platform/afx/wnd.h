// CWnd: a C++ object attached to a window of platform/win.
//
// A CWnd made with CreateEx (or Create for a child) is attached to its new
// window before the window's first message: the class library subclasses the
// window with AfxWndProc, which finds the object in the permanent map and
// runs its WindowProc; the message map picks the handler, and what no entry
// handles goes to the window's previous procedure (Default()). FromHandle
// gives the object of any window: the permanent one, or a temporary object
// that lives until DeleteTempMap. On WM_NCDESTROY the object detaches and
// PostNcDestroy runs last; a class may delete itself there, and nothing here
// touches the object afterwards. WM_COMMAND becomes OnCommand, which routes
// the command or notification through OnCmdMsg (frames pass it on to their
// views, documents and the application). One thread only.
#pragma once

#include "platform/afx/cmdtarg.h"
#include "platform/afx/cstring.h"
#include "platform/afx/wmmap.h"
#include "platform/win/wndpos.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

// The class of windows that CreateEx makes when given no class name.
constexpr const char* kAfxWndClass = "AfxWnd";

class CDataExchange;
class CFrameWnd;

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)

 public:
  HWND m_hWnd;

  CWnd() = default;
  // A window still attached is destroyed first.
  ~CWnd() override;

  operator HWND() const { return m_hWnd; }
  // m_hWnd; for a pointer that may be null use AfxSafeHwnd.
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The permanent object of the window, else a temporary one (kept until
  // DeleteTempMap); null for a window that does not exist.
  static CWnd* FromHandle(HWND hwnd);
  // The permanent object of the window, or null.
  static CWnd* FromHandlePermanent(HWND hwnd);
  // Deletes the temporary objects (the application's idle time does this).
  static void DeleteTempMap();

  // Maps the object to the window, without routing its messages; FALSE when
  // the object already has a window or the window already has an object.
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // Attach, and route the window's messages through the message map; the
  // old procedure gets what the map leaves (Default()).
  BOOL SubclassWindow(HWND hwnd);
  // Gives the window its old procedure back and detaches.
  HWND UnsubclassWindow();

  // Creates the window and attaches this object (its WM_NCCREATE and
  // WM_CREATE already reach the message map). A null class is kAfxWndClass.
  // FALSE when creation failed: the object is then not attached (and was
  // already deleted if PostNcDestroy deletes it).
  virtual BOOL CreateEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y,
                        int cx, int cy, HWND parent, HMENU id_or_menu, void* param = nullptr);
  // A child window (WS_CHILD is added) of parent, with child id nID.
  virtual BOOL Create(const char* class_name, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                      UINT nID, void* context = nullptr);
  // Destroys the window; an object that deletes itself in PostNcDestroy is
  // gone when this returns (when the window was already being destroyed
  // further up the stack, once that destruction ends).
  virtual BOOL DestroyWindow();

  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SetWindowText(const char* text);
  int GetWindowText(char* buffer, int size) const;
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;
  // The object of the parent (or owner) window, maybe temporary; null when
  // there is none.
  CWnd* GetParent() const;
  // The nearest frame among the parents (not this window itself), or null;
  // GetTopLevelFrame: the outermost one (this window when it is a frame).
  CFrameWnd* GetParentFrame() const;
  CFrameWnd* GetTopLevelFrame() const;
  CWnd* GetTopLevelParent() const;
  // The child (at any depth) with child id nID, or null.
  CWnd* GetDescendantWindow(int nID, BOOL only_permanent = FALSE) const;
  // Sends the message to every child window, and with deep to theirs.
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE,
                                BOOL only_permanent = FALSE);
  // Lays out the child control bars (ids first..last) from the edges of the
  // client area with WM_SIZEPARENT, then gives the rest to child id_left_over
  // (see afxres.h). With reposQuery only the room left is returned in
  // rect_param. client_rect: lay out in this rectangle instead of the client
  // area.
  enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };
  void RepositionBars(UINT first, UINT last, UINT id_left_over, UINT flags = reposDefault,
                      RECT* rect_param = nullptr, const RECT* client_rect = nullptr, BOOL stretch = TRUE);

  // Thin calls on the window.
  int GetDlgCtrlID() const;
  CWnd* GetDlgItem(int nID) const;
  void SetDlgItemText(int nID, const char* text);
  int GetDlgItemText(int nID, char* buffer, int size) const;
  int GetDlgItemText(int nID, CString& text) const;
  void SetDlgItemInt(int nID, UINT value, BOOL is_signed = TRUE);
  UINT GetDlgItemInt(int nID, BOOL* translated = nullptr, BOOL is_signed = TRUE) const;
  void CheckDlgButton(int nID, UINT check);
  UINT IsDlgButtonChecked(int nID) const;
  void CheckRadioButton(int first, int last, int check);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL ShowWindow(int cmd);
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
  void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
  void GetClientRect(RECT* rect) const;
  void GetWindowRect(RECT* rect) const;
  void ClientToScreen(POINT* point) const;
  void ClientToScreen(RECT* rect) const;
  void ScreenToClient(POINT* point) const;
  void ScreenToClient(RECT* rect) const;
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
  void ValidateRect(const RECT* rect);
  void UpdateWindow();
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  BOOL IsChild(const CWnd* wnd) const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  static CWnd* GetActiveWindow();
  CWnd* SetActiveWindow();
  void BringWindowToTop();
  CWnd* GetWindow(UINT cmd) const;
  CWnd* GetTopWindow() const;
  CWnd* GetNextWindow(UINT flag = GW_HWNDNEXT) const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Removes then adds style bits; with flags, SetWindowPos(flags) after it.
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  HMENU GetMenu() const;
  BOOL SetMenu(HMENU menu);
  void DrawMenuBar();
  void SetFont(HFONT font, BOOL redraw = TRUE);
  HFONT GetFont() const;
  UINT SetTimer(UINT id, UINT elapse_ms);
  BOOL KillTimer(UINT id);
  // Centres the window over alternate (or its owner, else the screen).
  void CenterWindow(CWnd* alternate = nullptr);
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = 0);
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
  // Marks the window as a drop target for files (recorded only: see the
  // shell calls in app.h).
  void DragAcceptFiles(BOOL accept = TRUE);

  // Dialog data exchange: DoDataExchange moves data between the controls and
  // the object's members; UpdateData(TRUE) reads and validates (FALSE when a
  // check failed: the failing control has the focus and the user was told),
  // UpdateData(FALSE) fills the controls.
  BOOL UpdateData(BOOL save_and_validate = TRUE);
  virtual void DoDataExchange(CDataExchange* dx);

  // A look at a message before it is translated and dispatched; TRUE keeps
  // it from being dispatched.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Every message of the window: the message map, else DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default handling of the message being handled now.
  LRESULT Default();

 protected:
  // Runs the message map; FALSE when no entry handled the message.
  // WM_COMMAND goes to OnCommand when no entry takes it first.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // WM_COMMAND: wParam the id, lParam MAKELPARAM(control, code) (a menu or
  // an accelerator: no control). A menu or accelerator command whose update
  // handler disables it is dropped, and so is a notification of a control
  // while UpdateData fills the window's controls. Routes through OnCmdMsg; TRUE when some
  // target handled it.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // The window's previous procedure, or the platform's DefWindowProc.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The last call of a window's life, after detaching.
  virtual void PostNcDestroy() {}

  // The default handlers: Default(); OnNcDestroy also detaches and then calls
  // PostNcDestroy.
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT id);
  afx_msg void OnNcDestroy();

  WNDPROC m_pfnSuper = nullptr;  // the procedure AfxWndProc took over; null: DefWindowProc

  DECLARE_MESSAGE_MAP()

 private:
  friend struct AfxWndAccess;
};

// The procedure of every window with a CWnd.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The window of a CWnd that may be null.
inline HWND AfxSafeHwnd(const CWnd* wnd) { return wnd ? wnd->m_hWnd : HWND{}; }
