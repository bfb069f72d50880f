// CMainFrame's apply cycle: Config > Apply Changes sends each changed
// security entry, then each changed node, as SNMP SETs through the agent
// server, paced by timer 102; each reply marks its record, and a clean end
// reads the agent back (Validate). A record the agent refused stays marked
// failed ("f") until the next Apply Changes, which sends it again.
#include <cstring>

#include "drelmax/devcfg.h"
#include "drelmax/iniprof.h"
#include "drelmax/mainfrm.h"
#include "drelmax/msgbox.h"
#include "drelmax/resource.h"
#include "drelmax/seclist.h"
#include "drelmax/secprof.h"
#include "include/tikksvc.h"
#include "include/varhop.h"
#include "platform/win/host.h"
#include "snmp/agentsrv.h"

namespace {

// Works through the changed records as a small state machine in m_nApplyState: 2 sends entries, 3
// sends nodes, 4 finishes and 1 is idle. OnApplyChanges arms the timer, StepApplyCycle does one
// slice at a time, and two cursors remember where the next slice starts. Replies come back
// separately and find their record by the request id stored at sending. A phase ends only when
// nothing is left to send or pending, so the entries are settled before the first node goes out.
constexpr UINT kFileId = drelmax::IDS_INI_FILE;
constexpr int kDefaultInterval = 500;
constexpr int kDefaultSetLimit = 10;
constexpr int kNodesPerTick = 10;
constexpr std::size_t kInstanceSize = 52;

WORD Word(const BYTE* r, le::Field f) { return static_cast<WORD>(le::get(r, f)); }

}  // namespace

void CMainFrame::OnApplyChanges() {
  // What an earlier apply could not bring to the agent goes again.
  m_tables.RearmFailed();
  // Zero turns off the commands that OnUpdateConfigCommand guards. The cursors return to the start
  // so that records rearmed anywhere in the tables are found again.
  m_bReady = 0;
  m_nEntryCursor = 0;
  m_nNodeCursor = 0;
  m_nApplyState = 2;
  m_nApplyErrors = 0;
  const int interval = CIniProfile().GetInt(kFileId, "Globals", "ApplyInterval", kDefaultInterval);
  // A zero or negative interval falls back to 500; TIKKSET returns 0 when no timer could be had.
  if (TIKKSET(m_hWnd, MF_APPLY_TIMER, static_cast<UINT>(interval > 0 ? interval : kDefaultInterval), nullptr) != 0)
    return;
  // No timer: nothing is sent; say so and give the commands back.
  drelmax::ShowMessage(drelmax::IDS_NO_TIMER);
  m_nApplyState = 1;
  m_bReady = 1;
}

void CMainFrame::StepApplyCycle() {
  switch (m_nApplyState) {
    case 2: {
      // Read on each step, so a changed setting takes effect during a running apply. Values below
      // 1 become 1, or the phase would never advance.
      const int limit = CIniProfile().GetInt(kFileId, "Globals", "SetLimit", kDefaultSetLimit);
      // The phase ends once nothing is left to send and nothing is pending.
      if (ApplySecureEntries(limit > 0 ? limit : 1) == 1 && CountPendingEntries() == 0) m_nApplyState = 3;
      break;
    }
    case 3:
      if (ApplyNodeEntries(kNodesPerTick) == 1 && CountPendingNodes() == 0) m_nApplyState = 4;
      break;
    case 4:
      // The timer stops before the lists are rebuilt, so no further step is started from it.
      TIKKKILL(m_hWnd, MF_APPLY_TIMER);
      if (m_pNodeList) m_pNodeList->RemoveAllRows();
      if (m_pSecureList) {
        m_pSecureList->RemoveAllRows();
        const SecTable& e = m_tables.entries();
        const SecTable& n = m_tables.nodes();
        m_pSecureList->SetTables(e.data, e.count, n.data, n.count);
        m_pSecureList->FillEntries();
      }
      // After errors the agent is not read back, so the failed records remain in the list. The
      // state stays 4 until the next apply sets it to 2.
      if (m_nApplyErrors != 0) {
        m_bReady = 1;
      } else {
        m_nApplyState = 1;
        OnValidate();
      }
      break;
    default:
      break;
  }
}

// Sends at most n entries; returns 1 when the table is exhausted and 0 when the quota ran out
// first. With 25 entries and a quota of 10, the calls send 10, 10 and 5, and the third returns 1.
// With 20, the second still returns 0 and a third finds nothing.
int CMainFrame::ApplySecureEntries(int n) {
  while (n > 0) {
    int index = 0;
    if (FindNextEntryToSend(m_nEntryCursor, &index) != 0) return 1;
    BYTE* e = m_tables.Entry(index);
    // The state is overwritten below, so this mark is all that tells the reply handler that the
    // request was a delete.
    if (Word(e, secentry::nEntryState) == SE_STATE_DELETE) le::put(e, secentry::nEditMark, SE_MARK_DELETE_SENT);
    const int state = SendSecureEntry(index);
    // Written only after sending, because SendSecureEntry builds the request from the old state.
    le::put(e, secentry::nEntryState, static_cast<DWORD>(state));
    if (state == SE_STATE_FAILED) ++m_nApplyErrors;
    // The cursor passes failed entries too, so each is tried once per apply.
    m_nEntryCursor = static_cast<WORD>(index + 1);
    --n;
  }
  return 0;
}

int CMainFrame::SendSecureEntry(int index) {
  BYTE instance[kInstanceSize] = {};
  if (index < 0 || index >= m_tables.entries().count || !m_pProfile || !m_pAgentSrv) return 1;
  BYTE* e = m_tables.Entry(index);
  const WORD slot = Word(e, secentry::nSlot);
  const std::string mac(le::get_text(e, secentry::szMACAddr));
  const WORD host = static_cast<WORD>(m_pDevCfg ? m_pDevCfg->IsHostSecureSlot(slot) : 0);
  CString objects, values;
  WORD count = 0;
  DWORD type = 0;
  const int built = m_pProfile->BuildEntrySet(Word(e, secentry::nSecureTypeID), Word(e, secentry::nEntryState), slot,
                                              Word(e, secentry::nPort), mac.c_str(), host, objects, values, instance,
                                              &count, &type);
  // Stored before the result is checked, so a failed build also writes the type, 0 if
  // BuildEntrySet set none.
  le::put(e, secentry::lAuthCfgSecurityType, type);
  // Nothing built means nothing reached the agent: a failure, not applied.
  if (built == 1 || objects.IsEmpty()) return SE_STATE_FAILED;
  WORD id = 0;
  const int sent = m_pAgentSrv->iSetObjects(nullptr, WM_KS_SET_AUTHENTRY_RESPONSE, objects, values, count,
                                            &m_addrTarget, instance, &id, 1, 1, FALSE, HWND{});
  // The reply carries only this id, and OnSetMibData looks the record up by it.
  le::put(e, secentry::nRequestId, id);
  return sent == 0 ? SE_STATE_PENDING : SE_STATE_FAILED;
}

// Same quota and return values as ApplySecureEntries, but SendNodeEntry returns only 0 or 1, so
// the states are set here and the delete mark is made only after a successful send.
int CMainFrame::ApplyNodeEntries(int n) {
  while (n > 0) {
    int index = 0;
    if (FindNextNodeToSend(m_nNodeCursor, &index) != 0) return 1;
    BYTE* r = m_tables.Node(index);
    if (SendNodeEntry(index) == 0) {
      if (Word(r, nodeentry::nEntryState) == SE_STATE_DELETE) le::put(r, nodeentry::nEditMark, SE_MARK_DELETE_SENT);
      le::put(r, nodeentry::nEntryState, SE_STATE_PENDING);
    } else {
      le::put(r, nodeentry::nEntryState, SE_STATE_FAILED);
      ++m_nApplyErrors;
    }
    m_nNodeCursor = static_cast<WORD>(index + 1);
    --n;
  }
  return 0;
}

int CMainFrame::SendNodeEntry(int index) {
  BYTE instance[kInstanceSize] = {};
  if (index < 0 || index >= m_tables.nodes().count || !m_pProfile || !m_pAgentSrv) return 1;
  BYTE* r = m_tables.Node(index);
  const std::string mac(le::get_text(r, nodeentry::szMACAddr));
  // A node is identified by its MAC, so without one the record counts as failed and nothing is
  // sent.
  if (mac.empty()) return 1;
  const std::string access(le::get_text(r, nodeentry::szAccessEnum));
  CString objects, values;
  WORD count = 0;
  if (m_pProfile->BuildNodeSet(Word(r, nodeentry::nEntryState), Word(r, nodeentry::nSlot), Word(r, nodeentry::nPort),
                               Word(r, nodeentry::nSegmentType), Word(r, nodeentry::nSegment), mac.c_str(),
                               access.c_str(), objects, &count, values, instance) != 0 ||
      objects.IsEmpty())
    return 1;
  WORD id = 0;
  const int sent = m_pAgentSrv->iSetObjects(nullptr, WM_KS_SET_NODE_RESPONSE, objects, values, count, &m_addrTarget,
                                            instance, &id, 1, 1, FALSE, HWND{});
  le::put(r, nodeentry::nRequestId, id);
  return sent == 0 ? 0 : 1;
}

LRESULT CMainFrame::OnSetAuthEntryResponse(WPARAM wParam, LPARAM lParam) {
  // Only the low byte of wParam is passed on as the status; 0 means success.
  return OnSetMibData(wParam & 0xFF, lParam);
}

LRESULT CMainFrame::OnSetNodeAccessResponse(WPARAM wParam, LPARAM lParam) {
  return OnSetNodeMibData(wParam & 0xFF, lParam);
}

// wParam: the reply's status; lParam: the request id (low word) and the
// reply block (high word).
LRESULT CMainFrame::OnSetMibData(WPARAM status, LPARAM lParam) {
  const WORD id = LOWORD(lParam);
  const HGLOBAL block{HIWORD(lParam)};
  const int index = FindEntryByRequestId(id);
  // No record waits for this id: only a debug line is written, but the reply block is still freed
  // below.
  if (index < 0) {
    OutputDebugString("DRELMAX: OnSetMibData unable to find SecureEntry\n");
  } else {
    BYTE* e = m_tables.Entry(index);
    // The status is tested before the delete mark, so a refused delete keeps its record.
    if (status != 0) {
      le::put(e, secentry::nEntryState, SE_STATE_FAILED);
      ++m_nApplyErrors;
    } else if (Word(e, secentry::nEditMark) == SE_MARK_DELETE_SENT) {
      // The record is blanked in place instead of taken out, so the indexes of the records after
      // it stay valid. The state goes in after the memset, which would wipe it.
      std::memset(e, 0, secentry::kSize);
      le::put(e, secentry::nEntryState, SE_STATE_REMOVED);
    } else {
      le::put(e, secentry::nEditMark, SE_MARK_NONE);
      le::put(e, secentry::nEntryState, SE_STATE_APPLIED);
    }
  }
  vFreeXltrReq(block);
  return 0;
}

// The node counterpart of OnSetMibData, with the same order of tests; its failures add to the same
// m_nApplyErrors.
LRESULT CMainFrame::OnSetNodeMibData(WPARAM status, LPARAM lParam) {
  const WORD id = LOWORD(lParam);
  const HGLOBAL block{HIWORD(lParam)};
  const int index = FindNodeByRequestId(id);
  if (index < 0) {
    OutputDebugString("DRELMAX: OnSetMibData unable to find NodeAccessEntry\n");
  } else {
    BYTE* r = m_tables.Node(index);
    if (status != 0) {
      le::put(r, nodeentry::nEntryState, SE_STATE_FAILED);
      ++m_nApplyErrors;
    } else if (Word(r, nodeentry::nEditMark) == SE_MARK_DELETE_SENT) {
      std::memset(r, 0, nodeentry::kSize);
      le::put(r, nodeentry::nEntryState, SE_STATE_REMOVED);
    } else {
      le::put(r, nodeentry::nEditMark, SE_MARK_NONE);
      le::put(r, nodeentry::nEntryState, SE_STATE_APPLIED);
    }
  }
  vFreeXltrReq(block);
  return 0;
}
