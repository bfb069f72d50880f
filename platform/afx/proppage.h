// CPropertyPage: a dialog page that lives as a child window of a sheet (a
// property sheet, or a frame of its own such as a wizard that shows one page
// at a time).
//
// The page is made from its dialog template as a hidden child of the
// sheet's window the first time it is activated: the template's pop-up
// frame and caption are dropped (the caption text, or string caption_id,
// becomes m_strCaption for the sheet to show). OnSetActive makes the window
// when needed (FALSE when that fails); the sheet shows, places and hides
// the page, and the page's controls keep what was typed while it is hidden.
// OnKillActive reads and validates the controls (UpdateData(TRUE)). OnOK
// and OnCancel do nothing for a page: the Enter and Escape keys inside a
// page do not end anything, the sheet decides. SetModified records that the
// page has changes.
#pragma once

#include <optional>

#include "platform/afx/dialog.h"

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  explicit CPropertyPage(UINT template_id, UINT caption_id = 0);
  explicit CPropertyPage(const char* template_name, UINT caption_id = 0);

  // The window the page's window is made in (kept until the page is made).
  void SetSheetWnd(CWnd* sheet) { m_pParentWnd = sheet; }
  CWnd* GetSheetWnd() const { return m_pParentWnd; }
  // Makes the page's window now (hidden) in the sheet's window; TRUE when
  // it exists.
  BOOL CreatePage();

  // The page becomes the current one: its window is made on first use.
  virtual BOOL OnSetActive();
  // The page stops being current: FALSE when its data do not validate.
  virtual BOOL OnKillActive();
  void OnOK() override;
  void OnCancel() override;

  void SetModified(BOOL changed = TRUE) { m_bChanged = changed; }

  CString m_strCaption;

 protected:
  BOOL m_bChanged = FALSE;

 private:
  UINT m_nIDCaption;
  std::optional<win::DialogTemplate> m_pageTemplate;  // the template as a child
};
