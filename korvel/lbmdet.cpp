// Utilisation detection, the load balance manager's first phase: one
// port-utilisation pop-up per switch of the domain (kvport.ini: slot, port
// and utilisation of each port), the samples added up per domain port, the
// minimum-sample rule on every interval end and, at the end of detection,
// the comparison of the port means with the threshold. See lbm.h.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "include/flomen.h"
#include "korvel/korvel.h"
#include "korvel/lbm.h"
#include "korvel/util.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "platform/win/procinst.h"
#include "snmp/agentsrv.h"

namespace {

// The procedure instance of the program's export, made once.
DWORD UtilCallback() {
  // Only a successful lookup is kept; otherwise the answer is 0 and the next call tries again.
  static DWORD proc = 0;
  if (!proc) {
    const HINSTANCE instance = AfxGetInstanceHandle();
    if (PopupRespFn* fn = win::GetProc<PopupRespFn>(instance, "BPOPUPPORTUTILRESP"))
      proc = MakeProcInstance(fn, instance);
  }
  return proc;
}

CMainFrame* MainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// A row's value text as a decimal number (at most 30 characters are read).
long TextNumber(const BYTE* row, std::size_t value) {
  const le::Field f = popuprow::Text(value);
  std::string text(le::get_text(row, f));
  if (text.size() > 30) text.resize(30);
  return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

// Runs as the pop-ups' callback and only posts the response's block handle to the manager frame,
// so the sample is handled later from the message queue. Without a manager window the response is
// dropped.
BOOL BPOPUPPORTUTILRESP(DWORD value, const BYTE* resp, WORD) {
  if (!resp) return 1;
  CKorvelApp* app = KorvelApp();
  CWnd* lbm = app ? app->m_pLbm : nullptr;
  if (lbm && ::IsWindow(lbm->GetSafeHwnd()))
    lbm->PostMessage(CLbmFrame::s_wmPopupStat, le::get(resp, popupresp::hConfig), static_cast<LPARAM>(value));
  return 1;
}

// A switch that fails identification is passed over and its slot left unwritten. The other handles
// go into the slot of their switch's index, where DestroyUtilPopups finds them.
void CLbmFrame::CreateUtilPopups() {
  if (!m_pState || !m_pEngine) return;
  const DWORD callback = UtilCallback();
  char file[32] = {};
  if (LoadString(hGetUtilInstance(), IDS_KVPORT_INI, file, sizeof file) == 0)
    std::snprintf(file, sizeof file, "kvport.ini");
  CMainFrame* frame = MainFrame();
  // Both creation marks stay set through the loop, so its early ends are breaks: a return would
  // leave the frame's count raised.
  if (frame) ++frame->m_wPopupCreating;
  m_bCreatingPopups = TRUE;
  const HGLOBAL switches = m_pEngine->SwitchList();
  const WORD count = std::min<WORD>(m_pEngine->SwitchCount(), LBM_MAX_SWITCHES);
  for (WORD i = 0; i < count; ++i) {
    // A closing frame or a stop ends the creation early.
    if ((frame && frame->m_wClosing) || Word(lbmstate::bStopRequested) || !m_pAgentSrv) break;
    NETADDR agent{};
    {
      // Locked only while the address is copied out, so this lock is not held during the agent
      // calls below.
      win::GlobalLockGuard list(switches);
      if (!list || vtswitch::kEntriesAt + (i + 1u) * vtswitch::kSize > list.size()) break;
      agent = corvan::ReadAddr(list.data() + vtswitch::kEntriesAt + i * vtswitch::kSize, vtswitch::agent.offset);
    }
    // Each switch with its own communities from the device store, the
    // suite's defaults when it has none.
    char read[UT_COMMUNITY_SIZE] = {}, write[UT_COMMUNITY_SIZE] = {};
    WORD timeout = 0;
    bGetCommunities(&agent, read, write, &timeout);
    m_pAgentSrv->vAssignNewTarget(&agent, read, write, timeout, 0, 0, 0, 3, nullptr);
    if (iIdentifyWithRetry(m_pAgentSrv, nullptr) == -1) continue;
    // Tested again because the lines below use both members and they may have been cleared during
    // the identification.
    if (!m_pAgentSrv || !m_pState) break;
    DWORD id1 = 0, id2 = 0, id3 = 0;
    m_pAgentSrv->vGetProfileIds(&id1, &id2, &id3);
    const DWORD popup =
        OpenDevicePopup(&agent, hGetMainFrameWnd(), callback, id1, id2, id3, Word(lbmstate::wDetectIntv), file);
    le::wr32(m_pState, lbmstate::kPopupsAt + 4u * i, popup);
  }
  m_bCreatingPopups = FALSE;
  if (frame) --frame->m_wPopupCreating;
}

void CLbmFrame::DestroyUtilPopups() {
  if (!m_pState) return;
  for (std::size_t i = 0; i < LBM_MAX_SWITCHES; ++i) {
    const DWORD popup = le::rd32(m_pState, lbmstate::kPopupsAt + 4 * i);
    if (popup == 0) continue;
    vDestroyPopup(popup);
    // Zeroed so that a second call does not destroy the same pop-up again.
    le::wr32(m_pState, lbmstate::kPopupsAt + 4 * i, 0);
  }
}

// A response that comes outside phase 1, while a box is open or in a state other than kStateRows
// is dropped uncounted, so its ports fall behind in the minimum-sample rule.
LRESULT CLbmFrame::OnUtilSample(WPARAM block, LPARAM) {
  if (!CanContinue() || korvel::OpenBoxCount() != 0 || Phase() != 1 || !m_pDetect || !m_pEngine) return 1;
  win::GlobalLockGuard b(HGLOBAL{static_cast<WORD>(block)});
  if (!b || b.size() < popupdata::kSize || le::get(b.data(), popupdata::wState) != popupdata::kStateRows) return 1;
  win::GlobalLockGuard rows(HGLOBAL{static_cast<WORD>(le::get(b.data(), popupdata::hRows))});
  if (!rows) return 1;
  const NETADDR agent = corvan::ReadAddr(b.data(), popupdata::addr.offset);
  const std::size_t stride = popuprow::Size(le::get(b.data(), popupdata::wStride));
  const std::size_t count = le::get(b.data(), popupdata::wRowCount);
  win::GlobalLockGuard ports(m_pEngine->PortRows());
  const WORD n = Word(lbmstate::nPorts);
  for (std::size_t r = 0; ports && r < count && (r + 1) * stride <= rows.size(); ++r) {
    const BYTE* row = rows.data() + r * stride;
    const long slot = TextNumber(row, 0);
    const long port = TextNumber(row, 1);
    // Entry p of the detection block belongs to row p of the engine's port rows, so both must keep
    // the same order. A row with no match on address, slot and port number is ignored.
    for (WORD p = 0; p < n && (p + 1u) * vtrow::kSize <= ports.size(); ++p) {
      const BYTE* pr = ports.data() + p * vtrow::kSize;
      const NETADDR sw = corvan::ReadAddr(pr, vtrow::agent.offset);
      if (!bIsAddrEqual(&sw, &agent) || static_cast<long>(le::get(pr, vtrow::wSlot)) != slot ||
          static_cast<long>(le::get(pr, vtrow::wPort)) != port)
        continue;
      BYTE* d = m_pDetect + p * lbmdetect::kSize;
      const float util = le::get_float(row, popuprow::Float(2));
      // Only the sum and the count are kept here. Samples of 12, 18 and 30 leave 60 and 3, from
      // which CheckImbalance makes the mean 20.
      const float sum = le::get_float(d, lbmdetect::fUtilSum) + util;
      le::put_float(d, lbmdetect::fUtilSum, sum);
      le::put(d, lbmdetect::wSamples, le::get(d, lbmdetect::wSamples) + 1u);
      break;
    }
  }
  return 1;
}

void CLbmFrame::DetectTick() {
  WORD left = Word(lbmstate::wDetectLeft);
  if (left > 0) --left;
  SetWord(lbmstate::wDetectLeft, left);
  if (left != 0) return;
  const WORD intv = Word(lbmstate::wDetectIntv);
  const DWORD secs = le::get(m_pState, lbmstate::dwDetectSecs);
  const DWORD done = le::get(m_pState, lbmstate::dwDetectDone) + intv;
  SetWord(lbmstate::dwDetectDone, done);
  SetWord(lbmstate::wDetectLeft, intv);
  SetProgress(0, korvel::lbm::DetectBar(done, intv, secs));
  // Detection ends once another whole interval would not fit. With an interval of 60 and a total
  // of 150, it goes on at 60, since 120 is not above 150, and ends at 120, since 180 is.
  if (done + intv > secs) {
    // The timer stops first so that no later tick repeats this ending. The minimum-sample rule is
    // not applied here; CheckImbalance asks only for one sample per port.
    KillTimer(LBM_TIMER_DETECT, lbmstate::idDetectTimer);
    SetProgress(0, 100);
    DestroyUtilPopups();
    SetDomainBusy(FALSE);
    CheckImbalance();
    return;
  }
  // Based on the finished intervals: 180 done at 60 each passes 3. An interval of 0 passes 0
  // instead of dividing by zero.
  const int required = korvel::lbm::RequiredSamples(intv ? done / intv : 0);
  const WORD ports = Word(lbmstate::nPorts);
  for (WORD p = 0; m_pDetect && p < ports; ++p) {
    if (static_cast<int>(le::get(m_pDetect + p * lbmdetect::kSize, lbmdetect::wSamples)) >= required) continue;
    KillTimer(LBM_TIMER_DETECT, lbmstate::idDetectTimer);
    DestroyUtilPopups();
    EnterPhase(7);
    LbmBox(IDS_LV017);
    return;
  }
}

void CLbmFrame::CheckImbalance() {
  const WORD ports = Word(lbmstate::nPorts);
  std::vector<float> means(ports, 0.0f);
  bool missing = false;
  for (WORD p = 0; m_pDetect && p < ports; ++p) {
    BYTE* d = m_pDetect + p * lbmdetect::kSize;
    const DWORD samples = le::get(d, lbmdetect::wSamples);
    // A port without samples would divide by zero. The loop goes on regardless, so the other ports
    // still get their means stored.
    if (samples == 0) {
      missing = true;
      continue;
    }
    means[p] = le::get_float(d, lbmdetect::fUtilSum) / static_cast<float>(samples);
    le::put_float(d, lbmdetect::fUtilMean, means[p]);
  }
  if (missing || !m_pDetect) {
    LbmBox(IDS_LV017);
    EnterPhase(7);
    return;
  }
  // Only unbalanced means lead on to phase 2; balanced ones end in phase 7, as missing samples do.
  if (korvel::lbm::Unbalanced(means.data(), means.size(), Threshold())) {
    EnterPhase(2);
    return;
  }
  EnterPhase(7);
  LbmBox(IDS_LV021);
}
