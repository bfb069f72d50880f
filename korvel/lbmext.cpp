// The analysis's blocks and the calls the manager makes by phase. So far the
// live balance information is allocated and the matrices' presence read;
// the conversation records, the computation and balancing are still to come
// (Balance only ends with phase 8).
#include "korvel/lbmext.h"

#include "korvel/lbmblk.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"

namespace {

// A balance information block with its three N x N matrices, all zero; null
// when memory ran out (then nothing stays allocated).
HGLOBAL NewBalInfo(WORD n) {
  const DWORD cells = static_cast<DWORD>(n) * n;
  HGLOBAL block = hAllocBlock(UT_BLOCK_FLAGS, lbmblk::kBalInfoSize);
  HGLOBAL status = hAllocBlock(UT_BLOCK_FLAGS, cells ? cells : 1);
  HGLOBAL traffic = hAllocBlock(UT_BLOCK_FLAGS, cells ? cells * 4 : 4);
  HGLOBAL traffic2 = hAllocBlock(UT_BLOCK_FLAGS, cells ? cells * 4 : 4);
  BYTE* p = static_cast<BYTE*>(lpLockBlock(block));
  if (!p || !status || !traffic || !traffic2) {
    vUnlockBlock(block);
    vFreeBlock(block);
    vFreeBlock(status);
    vFreeBlock(traffic);
    vFreeBlock(traffic2);
    return {};
  }
  le::wr16(p, lbmblk::wPorts.offset, n);
  le::wr16(p, lbmblk::hStatus.offset, status.raw());
  le::wr16(p, lbmblk::hTraffic.offset, traffic.raw());
  le::wr16(p, lbmblk::hTraffic2.offset, traffic2.raw());
  vUnlockBlock(block);
  return block;
}

void FreeBalInfo(HGLOBAL block) {
  const BYTE* p = static_cast<const BYTE*>(lpLockBlock(block));
  if (p) {
    vFreeBlock(HGLOBAL(le::rd16(p, lbmblk::hStatus.offset)));
    vFreeBlock(HGLOBAL(le::rd16(p, lbmblk::hTraffic.offset)));
    vFreeBlock(HGLOBAL(le::rd16(p, lbmblk::hTraffic2.offset)));
  }
  vUnlockBlock(block);
  vFreeBlock(block);
}

}  // namespace

struct CLbmAnalysis::Impl {
  Impl(CVlanTopoEng& e, WORD n, ILbmHost& h) : engine(e), ports(n), host(h) {}
  CVlanTopoEng& engine;
  WORD ports;
  ILbmHost& host;
  HGLOBAL balInfo{};
  HGLOBAL preTraffic{};
  HGLOBAL postTraffic{};
  HGLOBAL recommend{};
  WORD recommendCount = 0;
};

CLbmAnalysis::CLbmAnalysis(CVlanTopoEng& engine, WORD nPorts, ILbmHost& host)
    : m_p(new Impl(engine, nPorts, host)) {
  m_p->balInfo = NewBalInfo(nPorts);
}

CLbmAnalysis::~CLbmAnalysis() {
  Release();
  FreeBalInfo(m_p->balInfo);
  FreeBalInfo(m_p->preTraffic);
  FreeBalInfo(m_p->postTraffic);
  vFreeBlock(m_p->recommend);
  delete m_p;
}

BOOL CLbmAnalysis::bReady() const { return m_p->balInfo ? 1 : 0; }

BOOL CLbmAnalysis::bMatrixHasRows() const {
  const BYTE* pages = m_p->engine.PageTable();
  if (!pages) return 0;
  for (WORD port = 0; port < m_p->ports; ++port)
    if (le::rd16(pages + port * vtpage::kSize, vtpage::wTotal.offset) != 0) return 1;
  return 0;
}

void CLbmAnalysis::UpdateConversations() {}

BOOL CLbmAnalysis::Recompute(Placement) { return 1; }

BOOL CLbmAnalysis::SnapshotPreTraffic() { return 1; }

void CLbmAnalysis::FormGroups() {}

void CLbmAnalysis::Balance() { m_p->host.EnterPhase(8); }

void CLbmAnalysis::BuildRecommendation() {}

void CLbmAnalysis::Release() {}

HGLOBAL CLbmAnalysis::hBalInfo() const { return m_p->balInfo; }
HGLOBAL CLbmAnalysis::hPreTraffic() const { return m_p->preTraffic; }
HGLOBAL CLbmAnalysis::hPostTraffic() const { return m_p->postTraffic; }
WORD CLbmAnalysis::RecommendCount() const { return m_p->recommendCount; }
HGLOBAL CLbmAnalysis::hRecommend() const { return m_p->recommend; }
