// CPropertyPage: the page's window as a child made from its template on
// first activation, activation and deactivation.
#include "platform/afx/proppage.h"

#include "platform/afx/msgbox.h"
#include "platform/win/module.h"

// Makes a page's child window from an adapted copy of its dialog template when the page is first
// activated, and reads its controls back when it is left. A sheet that already has a window must
// be set before CreatePage can succeed.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage(UINT template_id, UINT caption_id) : CDialog(template_id), m_nIDCaption(caption_id) {}

CPropertyPage::CPropertyPage(const char* template_name, UINT caption_id)
    : CDialog(template_name), m_nIDCaption(caption_id) {}

BOOL CPropertyPage::CreatePage() {
  if (m_hWnd) return TRUE;
  CWnd* sheet = m_pParentWnd;
  if (!sheet || !sheet->m_hWnd) return FALSE;
  // The adapted template is kept, so making the window again skips the lookup and the style
  // changes.
  if (!m_pageTemplate) {
    const win::DialogTemplate* t = m_lpDialogTemplate;
    if (!t && !m_strTemplateName.empty()) t = win::FindDialog(afx_detail::ResourceModule(), m_strTemplateName.c_str());
    if (!t) return FALSE;
    win::DialogTemplate page = *t;
    page.style = (page.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | WS_DISABLED |
                                 DS_MODALFRAME | DS_ABSALIGN | DS_SYSMODAL)) |
                 WS_CHILD;
    page.ex_style &= ~WS_EX_DLGMODALFRAME;
    page.x = 0;
    page.y = 0;
    page.menu = 0;
    // A caption set beforehand wins, then the string resource, then the template's own text, which
    // must be read before it is cleared below.
    if (m_strCaption.IsEmpty()) {
      if (m_nIDCaption) AfxLoadString(m_nIDCaption, m_strCaption);
      if (m_strCaption.IsEmpty()) m_strCaption = page.caption.c_str();
    }
    page.caption.clear();
    m_pageTemplate = std::move(page);
  }
  return CreateIndirect(&*m_pageTemplate, sheet);
}

BOOL CPropertyPage::OnSetActive() { return CreatePage(); }

// A page that was never made has no controls to validate, so it can be left.
BOOL CPropertyPage::OnKillActive() { return m_hWnd ? UpdateData(TRUE) : TRUE; }

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}
