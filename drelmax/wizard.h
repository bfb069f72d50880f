// CWizard and CWizardPage: the frame of DRELMAX's wizards, a modeless
// top-level window that shows one dialog page at a time (no tabs), and the
// base of its pages.
//
// The pages never call the wizard: a button sets the page's navigation
// value (-1 back, 1 next; the wizards add -2, a new entry, and -3, finish)
// and posts a registered message to the page's parent; the derived wizard's
// handler reads the value and calls Navigate. Pages get their windows on
// first activation and keep their controls' contents while hidden. Every
// Exit button of a page, whatever its id, takes the cancel path: the
// modified flag is cleared and WM_CLOSE is posted to the wizard.
//
// The frame's WM_CREATE leaves only Move and Close on the system menu,
// shows the current page and fits the window to it (client (w + 3) x
// (h + 4), the page at (3, 3) with height h - 3, the window centred). The
// OK command does nothing while modeless, Enter in a multi-line edit that
// wants returns reaches the edit as a line feed, and the help request of
// the class library goes to the current page. Every message but the idle
// one re-posts the idle message, so command states follow the modeless
// wizard. One thread only.
#pragma once

#include <vector>

#include "platform/afx/gdiobj.h"
#include "platform/afx/proppage.h"
#include "platform/afx/wnd.h"

class CWizard;

class CWizardPage : public CPropertyPage {
  DECLARE_DYNAMIC(CWizardPage)

 public:
  explicit CWizardPage(UINT template_id, UINT caption_id = 0);

  virtual BOOL IsModified() { return m_bChanged; }
  virtual void SetModified(BOOL changed) { m_bChanged = changed; }
  virtual short GetNavigation() { return m_nNavigation; }

  // The cancel path: modified flag cleared, the property page's cancel,
  // WM_CLOSE posted to the wizard.
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  CWizard* m_pWizard = nullptr;
  short m_nNavigation = 0;

 protected:
  // Posts a message to the wizard (the page's parent) with wParam 0 and
  // lParam 0.
  void PostToWizard(UINT message);
};

class CWizard : public CWnd {
  DECLARE_DYNAMIC(CWizard)

 public:
  CWizard(UINT caption_id, CWnd* parent, int start_page);
  ~CWizard() override;

  void AddPage(CWizardPage* page);
  // The window: class with CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS, arrow
  // cursor, button-face background, 400 x 200 at the default place.
  BOOL CreateWizardWindow(CWnd* parent, DWORD style, DWORD ex_style);
  // Makes page k current (k < 0: none) in the previous page's rectangle;
  // FALSE, and nothing changes, when the page cannot be activated.
  BOOL SetActivePage(int k);
  virtual void Navigate(int delta);
  virtual void FitToPage();

  int GetActiveIndex() const { return m_nCurPage; }
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CWizardPage* GetPage(int k) const;
  CWizardPage* GetActivePage() const { return GetPage(m_nCurPage); }

  BOOL DestroyWindow() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnPaint();
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctl_color);
  afx_msg void OnClose();
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnOK();
  afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  HFONT m_hFont{};
  BOOL m_bModeless = TRUE;
  HWND m_hFocusWnd{};
  short m_nCurPage = -1;
  short m_nModalResult = 0;
  std::vector<CWizardPage*> m_pages;
  CWnd* m_pParentWnd = nullptr;
  CString m_strCaption;
  BOOL m_bParentDisabled = FALSE;

 private:
  CBrush m_brushFace;
};
