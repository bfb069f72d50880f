// CFrameWndEx: the status-bar prompt cut at the first newline.
#include "common/framex.h"

#include "platform/afx/afxres.h"

// Trims the prompt before the base displays it: the handler loads the requested string itself,
// then hands the base either a ready text or the untouched request.
IMPLEMENT_DYNCREATE(CFrameWndEx, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWndEx, CFrameWnd)
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
END_MESSAGE_MAP()

LRESULT CFrameWndEx::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  const UINT nID = static_cast<UINT>(wParam);
  CString full;
  if (nID != 0 && afx_detail::LoadResourceString(nID, full)) {
    const int newline = full.Find('\n');
    if (newline >= 0) {
      const CString prompt = full.Left(newline);
      // With id 0 the base takes the text from lParam.
      CFrameWnd::OnSetMessageString(0, reinterpret_cast<LPARAM>(static_cast<const char*>(prompt)));
      return 1;
    }
  }
  return CFrameWnd::OnSetMessageString(wParam, lParam);
}
