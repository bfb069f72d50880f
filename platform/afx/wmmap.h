// The ON_WM_ message-map entries for the standard window messages.
//
// Each entry unpacks the message's parameters (the 16-bit platform's
// packing: a window or menu handle in the low word of lParam, a code in the
// high word) for the handler's customary signature. Entries that hand over a
// device context, a menu or a point name CDC, CMenu and CPoint: a class that
// uses them includes platform/afx/dc.h, menu.h or geom.h. The handler names
// are fixed (OnSize for ON_WM_SIZE, ...), as the class library has them.
#pragma once

#include "platform/afx/msgmap.h"

// An entry for `msg` whose handler call is `stmt`; the message answers 0.
#define AFX_ON_WM(msg, stmt)                                                          \
  AFX_MSGMAP_ENTRY{.kind = AfxEntryKind::Message,                                     \
                   .nMessage = (msg),                                                 \
                   .pfn = [](CCmdTarget* afx_target, AFX_MSGCALL& afx_call) -> BOOL { \
                     [[maybe_unused]] ThisClass* afx_this = static_cast<ThisClass*>(afx_target); \
                     [[maybe_unused]] const WPARAM wp = afx_call.wParam;              \
                     [[maybe_unused]] const LPARAM lp = afx_call.lParam;              \
                     stmt;                                                            \
                     afx_call.result = 0;                                             \
                     return TRUE;                                                     \
                   }},
// The same, answering the handler's result.
#define AFX_ON_WM_R(msg, expr)                                                        \
  AFX_MSGMAP_ENTRY{.kind = AfxEntryKind::Message,                                     \
                   .nMessage = (msg),                                                 \
                   .pfn = [](CCmdTarget* afx_target, AFX_MSGCALL& afx_call) -> BOOL { \
                     [[maybe_unused]] ThisClass* afx_this = static_cast<ThisClass*>(afx_target); \
                     [[maybe_unused]] const WPARAM wp = afx_call.wParam;              \
                     [[maybe_unused]] const LPARAM lp = afx_call.lParam;              \
                     afx_call.result = static_cast<LRESULT>(expr);                    \
                     return TRUE;                                                     \
                   }},

#define AFX_WP_UINT static_cast<UINT>(wp)
#define AFX_LP_HWND HWND{LOWORD(lp)}
#define AFX_LP_POINT CPoint(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)))

// int OnCreate(LPCREATESTRUCT): -1 ends the creation; void OnDestroy(),
// OnClose(), OnNcDestroy(); void OnTimer(UINT id).
#define ON_WM_CREATE() AFX_ON_WM_R(WM_CREATE, afx_this->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lp)))
#define ON_WM_DESTROY() AFX_ON_WM(WM_DESTROY, afx_this->OnDestroy())
#define ON_WM_CLOSE() AFX_ON_WM(WM_CLOSE, afx_this->OnClose())
#define ON_WM_NCDESTROY() AFX_ON_WM(WM_NCDESTROY, afx_this->OnNcDestroy())
#define ON_WM_TIMER() AFX_ON_WM(WM_TIMER, afx_this->OnTimer(AFX_WP_UINT))

// void OnSize(UINT type, int cx, int cy); void OnMove(int x, int y).
#define ON_WM_SIZE() AFX_ON_WM(WM_SIZE, afx_this->OnSize(AFX_WP_UINT, LOWORD(lp), HIWORD(lp)))
#define ON_WM_MOVE() \
  AFX_ON_WM(WM_MOVE, afx_this->OnMove(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))))
// void OnPaint(); BOOL OnEraseBkgnd(CDC*).
#define ON_WM_PAINT() AFX_ON_WM(WM_PAINT, afx_this->OnPaint())
#define ON_WM_ERASEBKGND() \
  AFX_ON_WM_R(WM_ERASEBKGND, afx_this->OnEraseBkgnd(CDC::FromHandle(HDC{static_cast<WORD>(wp)})))
// HBRUSH OnCtlColor(CDC*, CWnd* control, UINT kind).
#define ON_WM_CTLCOLOR()                                                                                    \
  AFX_ON_WM_R(WM_CTLCOLOR, afx_this->OnCtlColor(CDC::FromHandle(HDC{static_cast<WORD>(wp)}),                \
                                                CWnd::FromHandle(AFX_LP_HWND), HIWORD(lp)).raw())
// void OnSetFocus(CWnd* old); void OnKillFocus(CWnd* next).
#define ON_WM_SETFOCUS() AFX_ON_WM(WM_SETFOCUS, afx_this->OnSetFocus(CWnd::FromHandle(HWND{static_cast<WORD>(wp)})))
#define ON_WM_KILLFOCUS() \
  AFX_ON_WM(WM_KILLFOCUS, afx_this->OnKillFocus(CWnd::FromHandle(HWND{static_cast<WORD>(wp)})))
// void OnActivate(UINT state, CWnd* other, BOOL minimized).
#define ON_WM_ACTIVATE() \
  AFX_ON_WM(WM_ACTIVATE, afx_this->OnActivate(AFX_WP_UINT, CWnd::FromHandle(AFX_LP_HWND), HIWORD(lp)))
// void OnActivateApp(BOOL active, HTASK other).
#define ON_WM_ACTIVATEAPP() AFX_ON_WM(WM_ACTIVATEAPP, afx_this->OnActivateApp(static_cast<BOOL>(wp), LOWORD(lp)))
// void OnShowWindow(BOOL show, UINT status).
#define ON_WM_SHOWWINDOW() AFX_ON_WM(WM_SHOWWINDOW, afx_this->OnShowWindow(static_cast<BOOL>(wp), LOWORD(lp)))
// void OnGetMinMaxInfo(MINMAXINFO*).
#define ON_WM_GETMINMAXINFO() \
  AFX_ON_WM(WM_GETMINMAXINFO, afx_this->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp)))
// Mouse: void OnLButtonDown(UINT flags, CPoint) and the rest.
#define ON_WM_MOUSEMOVE() AFX_ON_WM(WM_MOUSEMOVE, afx_this->OnMouseMove(AFX_WP_UINT, AFX_LP_POINT))
#define ON_WM_LBUTTONDOWN() AFX_ON_WM(WM_LBUTTONDOWN, afx_this->OnLButtonDown(AFX_WP_UINT, AFX_LP_POINT))
#define ON_WM_LBUTTONUP() AFX_ON_WM(WM_LBUTTONUP, afx_this->OnLButtonUp(AFX_WP_UINT, AFX_LP_POINT))
#define ON_WM_LBUTTONDBLCLK() AFX_ON_WM(WM_LBUTTONDBLCLK, afx_this->OnLButtonDblClk(AFX_WP_UINT, AFX_LP_POINT))
#define ON_WM_RBUTTONDOWN() AFX_ON_WM(WM_RBUTTONDOWN, afx_this->OnRButtonDown(AFX_WP_UINT, AFX_LP_POINT))
#define ON_WM_RBUTTONUP() AFX_ON_WM(WM_RBUTTONUP, afx_this->OnRButtonUp(AFX_WP_UINT, AFX_LP_POINT))
#define ON_WM_RBUTTONDBLCLK() AFX_ON_WM(WM_RBUTTONDBLCLK, afx_this->OnRButtonDblClk(AFX_WP_UINT, AFX_LP_POINT))
// int OnMouseActivate(CWnd* top, UINT hit, UINT message).
#define ON_WM_MOUSEACTIVATE()                                                                         \
  AFX_ON_WM_R(WM_MOUSEACTIVATE, afx_this->OnMouseActivate(CWnd::FromHandle(HWND{static_cast<WORD>(wp)}), \
                                                          LOWORD(lp), HIWORD(lp)))
// BOOL OnSetCursor(CWnd*, UINT hit, UINT message).
#define ON_WM_SETCURSOR()                                                                       \
  AFX_ON_WM_R(WM_SETCURSOR, afx_this->OnSetCursor(CWnd::FromHandle(HWND{static_cast<WORD>(wp)}), \
                                                  LOWORD(lp), HIWORD(lp)))
// UINT OnNcHitTest(CPoint screen).
#define ON_WM_NCHITTEST() AFX_ON_WM_R(WM_NCHITTEST, afx_this->OnNcHitTest(AFX_LP_POINT))
// Keys: void OnKeyDown(UINT key, UINT repeat, UINT flags) and the rest.
#define ON_WM_KEYDOWN() AFX_ON_WM(WM_KEYDOWN, afx_this->OnKeyDown(AFX_WP_UINT, LOWORD(lp), HIWORD(lp)))
#define ON_WM_KEYUP() AFX_ON_WM(WM_KEYUP, afx_this->OnKeyUp(AFX_WP_UINT, LOWORD(lp), HIWORD(lp)))
#define ON_WM_CHAR() AFX_ON_WM(WM_CHAR, afx_this->OnChar(AFX_WP_UINT, LOWORD(lp), HIWORD(lp)))
#define ON_WM_SYSKEYDOWN() AFX_ON_WM(WM_SYSKEYDOWN, afx_this->OnSysKeyDown(AFX_WP_UINT, LOWORD(lp), HIWORD(lp)))
// UINT OnGetDlgCode().
#define ON_WM_GETDLGCODE() AFX_ON_WM_R(WM_GETDLGCODE, afx_this->OnGetDlgCode())
// Scrolling: void OnHScroll(UINT code, UINT pos, CWnd* scroll_bar) (null for
// the window's own bar).
#define ON_WM_HSCROLL()                                                                     \
  AFX_ON_WM(WM_HSCROLL, afx_this->OnHScroll(AFX_WP_UINT, LOWORD(lp),                         \
                                            HIWORD(lp) ? CWnd::FromHandle(HWND{HIWORD(lp)}) : nullptr))
#define ON_WM_VSCROLL()                                                                     \
  AFX_ON_WM(WM_VSCROLL, afx_this->OnVScroll(AFX_WP_UINT, LOWORD(lp),                         \
                                            HIWORD(lp) ? CWnd::FromHandle(HWND{HIWORD(lp)}) : nullptr))
// Menus: void OnInitMenu(CMenu*); void OnInitMenuPopup(CMenu*, UINT index,
// BOOL system); void OnMenuSelect(UINT item, UINT flags, HMENU menu).
#define ON_WM_INITMENU() AFX_ON_WM(WM_INITMENU, afx_this->OnInitMenu(CMenu::FromHandle(HMENU{static_cast<WORD>(wp)})))
#define ON_WM_INITMENUPOPUP()                                                                          \
  AFX_ON_WM(WM_INITMENUPOPUP, afx_this->OnInitMenuPopup(CMenu::FromHandle(HMENU{static_cast<WORD>(wp)}), \
                                                        LOWORD(lp), static_cast<BOOL>(HIWORD(lp))))
#define ON_WM_MENUSELECT() \
  AFX_ON_WM(WM_MENUSELECT, afx_this->OnMenuSelect(AFX_WP_UINT, LOWORD(lp), HMENU{HIWORD(lp)}))
// void OnEnterIdle(UINT why, CWnd* who).
#define ON_WM_ENTERIDLE() AFX_ON_WM(WM_ENTERIDLE, afx_this->OnEnterIdle(AFX_WP_UINT, CWnd::FromHandle(AFX_LP_HWND)))
// void OnSysCommand(UINT id, LPARAM).
#define ON_WM_SYSCOMMAND() AFX_ON_WM(WM_SYSCOMMAND, afx_this->OnSysCommand(AFX_WP_UINT, lp))
// void OnDrawItem(int id, DRAWITEMSTRUCT*); void OnMeasureItem(int id,
// MEASUREITEMSTRUCT*).
#define ON_WM_DRAWITEM() \
  AFX_ON_WM(WM_DRAWITEM, afx_this->OnDrawItem(static_cast<int>(wp), reinterpret_cast<DRAWITEMSTRUCT*>(lp)))
#define ON_WM_MEASUREITEM() \
  AFX_ON_WM(WM_MEASUREITEM, afx_this->OnMeasureItem(static_cast<int>(wp), reinterpret_cast<MEASUREITEMSTRUCT*>(lp)))
// void OnParentNotify(UINT message, LPARAM).
#define ON_WM_PARENTNOTIFY() AFX_ON_WM(WM_PARENTNOTIFY, afx_this->OnParentNotify(AFX_WP_UINT, lp))
// void OnCancelMode(); void OnSysColorChange().
#define ON_WM_CANCELMODE() AFX_ON_WM(WM_CANCELMODE, afx_this->OnCancelMode())
#define ON_WM_SYSCOLORCHANGE() AFX_ON_WM(WM_SYSCOLORCHANGE, afx_this->OnSysColorChange())
// BOOL OnQueryEndSession(); void OnEndSession(BOOL ending).
#define ON_WM_QUERYENDSESSION() AFX_ON_WM_R(WM_QUERYENDSESSION, afx_this->OnQueryEndSession())
#define ON_WM_ENDSESSION() AFX_ON_WM(WM_ENDSESSION, afx_this->OnEndSession(static_cast<BOOL>(wp)))
