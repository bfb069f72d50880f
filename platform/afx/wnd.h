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
// touches the object afterwards. Hidden windows only for now: frames, views,
// dialogs and painting come with the display host. One thread only.
#pragma once

#include "platform/afx/cmdtarg.h"
#include "platform/afx/cstring.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

// The class of windows that CreateEx makes when given no class name.
constexpr const char* kAfxWndClass = "AfxWnd";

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
  // gone when this returns.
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

  // A look at a message before it is translated and dispatched; TRUE keeps
  // it from being dispatched.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Every message of the window: the message map, else DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default handling of the message being handled now.
  LRESULT Default();

 protected:
  // Runs the message map; FALSE when no entry handled the message.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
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
