// CSSForm: the form view of every table view of korvel.
//
// A form view on dialog template 1010 whose one control is the spreadsheet
// control 1020. It owns the view's sheet object (CPssSheet), binds the
// control to the sheet's adapter in its data exchange, paints its own grey
// caption bar with the window text in white, and hands sizing, drawing and
// the control's "CLICK", "DBLCLICK", "RIGHTCLICK" and "DRAWITEM" events on
// to the sheet. The handlers are virtual slots (in this order) that the
// message map calls, so a view overrides a handler by overriding its slot.
// The events come under the codes the application registers at start-up
// (vRegisterSheetEvents). One thread only.
#pragma once

#include "korvel/pss.h"
#include "platform/afx/formview.h"
#include "platform/afx/vbxhost.h"

constexpr UINT IDD_SSFORM = 1010;
constexpr UINT IDC_SSFORM_SHEET = 1020;
// What the spreadsheet control asks its parent; answered with 0.
constexpr UINT WM_SHEETQUERY = 0x11F0;

// The codes of the control events (AfxRegisterVBEvent), 0 until
// vRegisterSheetEvents ran.
extern UINT g_nVbxClick;
extern UINT g_nVbxDblClick;
extern UINT g_nVbxRightClick;
extern UINT g_nVbxChange;
extern UINT g_nVbxDrawItem;
// Registers "CLICK", "DBLCLICK", "RIGHTCLICK", "CHANGE" and "DRAWITEM" (the
// application calls it at start-up; again: the same codes).
void vRegisterSheetEvents();
// Registers dialog template 1010 under the module.
void vRegisterSheetForm(HINSTANCE module);

class CSSForm : public CFormView {
  DECLARE_DYNCREATE(CSSForm)

 public:
  CSSForm();
  ~CSSForm() override;

  CVBControl* m_pSheetCtl = nullptr;
  CPssSheet* m_pSheet = nullptr;

  // ---- The slots, in order ----
  virtual void Print();
  virtual void SaveAsTab(CWnd* parent);
  virtual void SetCaption(const char* text);
  virtual void SetCaption(UINT stringId);
  virtual void UpdateCaption();
  virtual void OnClose();
  virtual void OnDestroy();
  virtual void OnMove(int x, int y);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual LRESULT OnSheetQuery(WPARAM wParam, LPARAM lParam);
  virtual void OnNcPaint();
  virtual void OnNcLButtonDown(UINT hitCode, POINT point);
  virtual void OnSheetClick(void* params);
  virtual void OnSheetDblClick(void* params);
  virtual short OnSheetRightClick(void* params);
  virtual void OnSheetDrawItem(void* params);

  // ---- The class library's operations ----
  BOOL Create(const char* class_name, const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT nID,
              void* context = nullptr) override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnDraw(CDC* dc) override;

 protected:
  // The message map's entries: each calls its slot.
  LRESULT OnNcPaintMsg(WPARAM, LPARAM);
  LRESULT OnNcLButtonDownMsg(WPARAM, LPARAM);
  void OnClickEvent(UINT id, int index, CWnd* control, void* params);
  void OnDblClickEvent(UINT id, int index, CWnd* control, void* params);
  void OnRightClickEvent(UINT id, int index, CWnd* control, void* params);
  void OnDrawItemEvent(UINT id, int index, CWnd* control, void* params);

  DECLARE_MESSAGE_MAP()
};
