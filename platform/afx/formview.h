// CFormView: a view whose window is a dialog made from a template.
//
// Create makes the template's dialog (its controls included) as a child of
// the frame or splitter, with the view's child id and rectangle, and the
// view's messages going through its message map; the scroll sizes are the
// dialog's size. OnInitialUpdate fills the controls from the members
// (UpdateData(FALSE), through DoDataExchange). Keyboard input to the form
// and its controls goes through the dialog manager (Tab, arrows, mnemonics)
// after the frames have looked for their accelerators. The focus comes back
// to the control that had it when the view is activated again. One thread
// only.
#pragma once

#include "platform/afx/view.h"

class CFormView : public CScrollView {
  DECLARE_DYNAMIC(CFormView)

 public:
  BOOL Create(const char* class_name, const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT nID,
              void* context = nullptr) override;
  void OnInitialUpdate() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnDraw(CDC* dc) override;
  void OnActivateView(BOOL activate, CView* activate_view, CView* deactive_view) override;

 protected:
  explicit CFormView(UINT nIDTemplate);
  explicit CFormView(const char* template_name);

  const char* m_lpszTemplateName;
  UINT m_nIDHelp = 0;
  HWND m_hWndFocus;  // the control that had the focus when the view was left

  afx_msg void OnSetFocus(CWnd* old);

  DECLARE_MESSAGE_MAP()
};
