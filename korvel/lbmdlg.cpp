// The domain selection dialog. See lbmdlg.h.
#include "platform/win/host.h"
#include "platform/win/module.h"
#include "platform/win/dialog.h"
#include "korvel/lbmdlg.h"

#include <cstdio>
#include <string>

#include "include/setkav.h"
#include "korvel/frameutil.h"
#include "korvel/korvel.h"
#include "korvel/resource.h"
#include "platform/win/controls.h"
#include "platform/win/memory.h"

BOOL CDomainSelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  vCentreOnFrame(m_hWnd);
  char none[32];
  if (LoadString(AfxGetResourceHandle(), IDS_NO_NAME, none, sizeof none) == 0) std::snprintf(none, sizeof none, "<No Name>");
  const HGLOBAL result = KorvelApp()->m_hConfigResult;
  win::GlobalLockGuard r(result);
  if (!r || r.size() < cfgjobresult::kSize) return TRUE;
  win::GlobalLockGuard d(HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hDomains))});
  if (!d) return TRUE;
  const std::size_t n = le::get(d.data(), cfgtable::wCount);
  for (std::size_t i = 0; i < n && cfgtable::kEntriesAt + (i + 1) * cfgdomain::kSize <= d.size(); ++i) {
    std::string name(le::get_text(d.data() + cfgtable::kEntriesAt + i * cfgdomain::kSize, cfgdomain::szName));
    if (name.empty()) name = none;
    ::SendDlgItemMessage(m_hWnd, static_cast<int>(IDC_DOMAIN_LIST), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  return TRUE;
}

void CDomainSelDlg::OnOK() {
  const LRESULT sel = ::SendDlgItemMessage(m_hWnd, static_cast<int>(IDC_DOMAIN_LIST), LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) {
    iFrameStringBox(IDS_LV014, nullptr, MB_ICONINFORMATION);
    return;
  }
  char text[64] = {};
  const LRESULT len = ::SendDlgItemMessage(m_hWnd, static_cast<int>(IDC_DOMAIN_LIST), LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
  if (len >= 0 && len < static_cast<LRESULT>(sizeof text))
    ::SendDlgItemMessage(m_hWnd, static_cast<int>(IDC_DOMAIN_LIST), LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
  m_strName = text;
  EndDialog(IDOK);
}
