// The list panes of the views. See listview.h.
#include "korvel/listview.h"

#include "include/flomen.h"
#include "platform/win/memory.h"

IMPLEMENT_DYNCREATE(CListView, CView)
IMPLEMENT_DYNCREATE(CPortListView, CListView)
IMPLEMENT_DYNCREATE(CSwitchListView, CPortListView)
IMPLEMENT_DYNCREATE(CVlanListView, CPortListView)
IMPLEMENT_DYNCREATE(CCommunityListView, CListView)

int CListView::GetRowText(long, std::string*, std::string*, std::string*, std::string*) const { return 0; }

namespace {
// 1 when the block says it holds rows.
int HoldsRows(HGLOBAL block) {
  win::GlobalLockGuard b(block);
  if (!b || b.size() < popupdata::kSize) return 0;
  return le::get(b.data(), popupdata::wState) == popupdata::kStateRows ? 1 : 0;
}
}  // namespace

int CListView::OnConfigBlock(HGLOBAL block) {
  ++m_nConfigBlocks;
  return HoldsRows(block);
}

int CListView::OnStatsBlock(HGLOBAL block) {
  ++m_nStatsBlocks;
  return HoldsRows(block);
}
