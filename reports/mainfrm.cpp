// CMainFrame: the first fetch of the data block, the first live block and
// the block's end. See mainfrm.h.
#include "reports/mainfrm.h"

#include <string>
#include <cstring>

#include "include/trawlapi.h"
#include "platform/win/atom.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "reports/reprapp.h"
#include "reports/resource.h"

namespace reports {
namespace {
const UINT g_wmLive = RegisterWindowMessage(kTrawlLiveMessage);
}  // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_DESTROY()
  ON_REGISTERED_MESSAGE(g_wmLive, OnDataLive)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

void CMainFrame::SetTableCaption() {
  CReprApp* app = ReprApp();
  char head[32] = {};
  ::LoadString(AfxGetResourceHandle(), IDS_STATS_CAPTION, head, static_cast<int>(sizeof head));
  // At most 63 characters.
  std::string caption = std::string(head) + app->m_szAddrText + " (" + app->m_szBlockName + ")";
  if (caption.size() > 63) caption.resize(63);
  m_strTableCaption = caption.c_str();
}

int CMainFrame::FetchData() {
  CReprApp* app = ReprApp();
  bool ok = app->m_dwCollId != 0 && iTrawlGetData(0, app->m_dwCollId, &m_hData) == TR_OK;
  if (ok) {
    const auto* b = static_cast<const BYTE*>(lpLockMem(m_hData, __FILE__, __LINE__));
    ok = b && GlobalSize(m_hData) >= trawl::kHeaderSize;
    if (ok) {
      app->m_addr = corvan::ReadAddr(b, trawl::kBlkAddr.offset);
      vAddrToText(&app->m_addr, app->m_szAddrText);
      std::memcpy(app->m_szDevName, app->m_szAddrText, sizeof app->m_szAddrText);  // an address text fits
      const std::string_view name = le::get_text(b, trawl::kBlkName);
      const std::size_t n = name.size() < kBlockNameMax ? name.size() : kBlockNameMax;
      std::memcpy(app->m_szBlockName, name.data(), n);
      app->m_szBlockName[n] = '\0';
      app->m_wDevType = static_cast<WORD>(le::get(b, trawl::kBlkType));
      SetTableCaption();
    }
    if (b) vUnlockMem(m_hData, __FILE__, __LINE__);
  }
  if (ok) {
    if (iTrawlIsLive(0, app->m_dwCollId, 0) == 1) m_bLive = 1;
    return kFetchOk;
  }
  if (m_hData) vFreeMem(m_hData, __FILE__, __LINE__);
  m_hData = HGLOBAL{};
  DestroyWindow();
  return kFetchFailed;
}

LRESULT CMainFrame::OnDataLive(WPARAM wParam, LPARAM) {
  const HGLOBAL block{static_cast<WORD>(wParam)};
  if (!m_bFirstLive) {
    if (m_hData) vFreeMem(m_hData, __FILE__, __LINE__);
    m_hData = block;
    m_bFirstLive = 1;
    ShowWindow(SW_SHOWNORMAL);
  }
  return 1;
}

void CMainFrame::OnDestroy() {
  if (m_hData) vFreeMem(m_hData, __FILE__, __LINE__);
  m_hData = HGLOBAL{};
  CFrameWnd::OnDestroy();
}

}  // namespace reports
