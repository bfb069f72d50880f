// CMainFrame's read cycle: timer 101 takes the configuration worker's
// answer, starts the node security worker and, once its data is there,
// builds the two security tables from its lists and hands them to the
// security list; Validate frees everything and starts the read again.
#include <cstdio>
#include <cstring>
#include <string>

#include "drelmax/devcfg.h"
#include "drelmax/iniprof.h"
#include "drelmax/mainfrm.h"
#include "drelmax/msgbox.h"
#include "drelmax/nodesec.h"
#include "drelmax/resource.h"
#include "drelmax/seclist.h"
#include "drelmax/secprof.h"
#include "include/grdkav.h"
#include "include/lexbank.h"
#include "include/tikksvc.h"
#include "platform/afx/app.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"

namespace drelmax {
BYTE g_OptionDescriptor[LB_DESCRIPTOR_SIZE] = {};
WORD g_nOptionTableId = 1;
}  // namespace drelmax

namespace {

constexpr UINT kFileId = drelmax::IDS_INI_FILE;
constexpr int kSectionSize = 41;

// The buffer is emptied first, so a string that cannot be loaded gives an empty text instead of
// whatever the caller's stack held.
void LoadText(UINT id, char* out, int size) {
  out[0] = '\0';
  LoadString(AfxGetResourceHandle(), id, out, size);
}

// The locked list and its record count, when the block holds the count and
// that many records of `record` bytes (at least `minimum` bytes in all).
struct ListView {
  // Null when the block was refused. It points into the locked block, so it is good only while the
  // caller's lock guard lives.
  BYTE* data = nullptr;
  WORD count = 0;
};
// The count comes from the block itself, so it is checked against the block's real size before a
// caller may walk the records. A count of 3, for example, needs kRecordsAt + 3 * record bytes; one
// byte less and the answer is an empty view with null data. A count of 0 passes when the block
// reaches both minimum sizes.
ListView Readable(const win::GlobalLockGuard& g, std::size_t record, std::size_t minimum) {
  if (!g || g.size() < minimum || g.size() < authlist::kRecordsAt) return {};
  const WORD n = static_cast<WORD>(le::get(g.data(), authlist::wCount));
  if (authlist::kRecordsAt + std::size_t{n} * record > g.size()) return {};
  return {g.data(), n};
}

// Six zero bytes stand for "no address", which the tables show as an empty text.
bool MacEmpty(const BYTE* mac) {
  static const BYTE zeros[6] = {};
  return bIsMacEqual(mac, zeros);
}

}  // namespace

// Runs on each tick of timer 101, but does nothing until OnDevCfgResponse has set state 3. Step 1
// takes over the option table and starts the node security worker; step 2 has no branch here, so
// ticks pass idly until OnAuthNodesResponse sets step 3; step 3 builds the tables and ends the
// cycle. The message handlers only move the state, and the work is done here on the next tick.
void CMainFrame::StepReadCycle() {
  if (m_nReadState != 3) return;
  if (m_nReadStep == 1) {
    if (m_pDevCfg) {
      m_pDevCfg->GetOptionTableDescriptor(drelmax::g_OptionDescriptor);
      m_pDevCfg->GetOptionTableId(&drelmax::g_nOptionTableId);
    }
    if (m_hOptionTable) vFreeOptionTable(m_hOptionTable);
    m_hOptionTable = {};
    vLoadOptionTable(drelmax::g_OptionDescriptor, drelmax::g_nOptionTableId, &m_hOptionTable);
    // Comes after the reload, so that the tables are given the new option table handle and not the
    // one freed above.
    m_tables.SetConfiguration(m_pDevCfg, m_hOptionTable);
    // Start can answer at once when it fails, but it posts that answer. OnAuthNodesResponse
    // therefore runs after step 2 is set below; were it called directly, its step 3 would be
    // overwritten and the cycle would wait forever.
    if (m_pNodeSec) m_pNodeSec->Start(&m_addrTarget, m_hWnd, WM_KS_AUTHNODES_RESPONSE);
    m_nReadStep = 2;
    SetStatusText(0, drelmax::IDS_GETTING_NODES);
  } else if (m_nReadStep == 3) {
    TIKKKILL(m_hWnd, MF_READ_TIMER);
    // On failure the list gets no tables, yet the cycle still ends and the commands come on, so
    // the person can validate again.
    if (LoadSecureEntries() == 0 && m_pSecureList) {
      const SecTable& e = m_tables.entries();
      const SecTable& n = m_tables.nodes();
      m_pSecureList->SetTables(e.data, e.count, n.data, n.count);
      m_pSecureList->FillEntries();
    }
    m_nReadStep = 1;
    m_nReadState = 1;
    // Ready only once the tables are built (or found missing).
    m_bReady = 1;
  }
}

// The answer's parameters are not looked at: whatever the worker reports, the cycle moves on with
// what the worker can supply.
LRESULT CMainFrame::OnDevCfgResponse(WPARAM, LPARAM) {
  m_nReadState = 3;
  return 0;
}

// Also reached when the read failed. LoadSecureEntries finds that out from the missing list, not
// from this message.
LRESULT CMainFrame::OnAuthNodesResponse(WPARAM, LPARAM) {
  m_nReadStep = 3;
  return 0;
}

// Turns the worker's entry list into the entry table, one row per record in the same order, and
// has LoadNodeEntries build the node table on the way. Answers 0 when both are built; any other
// answer keeps StepReadCycle from handing the tables to the security list.
int CMainFrame::LoadSecureEntries() {
  int status = 0;
  const HGLOBAL list = m_pNodeSec ? m_pNodeSec->GetAuthEntryList(&status) : HGLOBAL{};
  SetStatusText(0, drelmax::IDS_READY);
  if (!list) {
    if (status == NS_REFUSED) SetStatusText(0, drelmax::IDS_NO_SECURITY_DATA);
    return 1;
  }
  // The worker keeps the list: it is only locked here.
  win::GlobalLockGuard g(list);
  // A block under 28 bytes is refused even when its count is 0.
  const ListView v = Readable(g, authcfg::kSize, 28);
  if (!v.data) return 1;
  // Room is asked for four rows more than the list has, and the capacity noted below is one less
  // than that: a list of 10 gives 14 rows allocated, count 10 and capacity 13.
  if (!AllocEntryTable(static_cast<WORD>(v.count + 4))) return 1;
  SecTable& table = m_tables.entries();
  table.count = v.count;
  table.capacity = static_cast<WORD>(v.count + 3);
  if (const int r = LoadNodeEntries(); r != 0) return r;

  char all[kSectionSize] = {};
  LoadText(drelmax::IDS_ALL, all, sizeof all);
  for (WORD i = 0; i < v.count; ++i) {
    const BYTE* rec = v.data + authlist::kRecordsAt + std::size_t{i} * authcfg::kSize;
    BYTE* e = m_tables.Entry(i);
    const WORD slot = static_cast<WORD>(le::get(rec, authcfg::wSlot));
    const WORD port = static_cast<WORD>(le::get(rec, authcfg::wPort));
    const DWORD type = le::get(rec, authcfg::dwSecurityType);
    le::put(e, secentry::nSlot, slot);
    le::put(e, secentry::nPort, port);
    le::put(e, secentry::lAuthCfgSecurityType, type);
    // Without a profile, or when no secure type matches the agent's values, the type id and its
    // text are not written; the raw security type stored above is still there.
    if (m_pProfile) {
      const WORD host = static_cast<WORD>(m_pDevCfg ? m_pDevCfg->IsHostSecureSlot(slot) : 0);
      WORD id = 0;
      CString name;
      if (m_pProfile->MatchAgentValues(type, le::get(rec, authcfg::wLearnMode), le::get(rec, authcfg::wHardAction),
                                       le::get(rec, authcfg::wSoftAction), host, &id, name) == 0) {
        le::put(e, secentry::nSecureTypeID, id);
        le::put_text(e, secentry::szSecureType, static_cast<const char*>(name));
      }
    }
    char status_mac[13] = {}, mac[13] = {};
    const BYTE* status_bytes = rec + authcfg::macStatus.offset;
    const BYTE* mac_bytes = rec + authcfg::macConfigured.offset;
    if (!MacEmpty(status_bytes)) vMacToText(status_bytes, status_mac);
    if (!MacEmpty(mac_bytes)) vMacToText(mac_bytes, mac);
    std::string status_text = status_mac;
    // The mark shows that the address seen differs from the one configured: 001122334455 against
    // 001122334466 is shown as "001122334455**". When either address is empty there is nothing to
    // compare and no mark.
    if (status_mac[0] && mac[0] && std::strcmp(status_mac, mac) != 0) status_text += "**";
    le::put_text(e, secentry::szStatusMACAddr, status_text.c_str());
    le::put_text(e, secentry::szMACAddr, mac);
    char location[64] = {};
    if (m_pDevCfg) m_pDevCfg->GetLocationText(slot, port, location);
    // A place the configuration worker has no text for, or any place when there is no worker, is
    // shown with the "all" text.
    le::put_text(e, secentry::szLocString, location[0] ? location : all);
  }
  return 0;
}

// A missing node list is not an error: it answers 0 and the entries are shown without nodes. A
// list that is there but too short for its count, or a table that cannot be allocated, answers 1
// and ends LoadSecureEntries too.
int CMainFrame::LoadNodeEntries() {
  int status = 0;
  const HGLOBAL list = m_pNodeSec ? m_pNodeSec->GetAuthNodeList(&status) : HGLOBAL{};
  if (!list) return 0;
  win::GlobalLockGuard g(list);
  const ListView v = Readable(g, authnode::kSize, authlist::kRecordsAt);
  if (!v.data) return 1;
  if (!m_tables.AllocNodeTable(static_cast<WORD>(v.count + 4))) return 1;
  m_tables.nodes().count = v.count;

  char allowed[26], not_allowed[26], allow_enum[26], not_allow_enum[26];
  LoadText(drelmax::IDS_ALLOWED, allowed, sizeof allowed);
  LoadText(drelmax::IDS_NOT_ALLOWED, not_allowed, sizeof not_allowed);
  LoadText(drelmax::IDS_NODE_ALLOW, allow_enum, sizeof allow_enum);
  LoadText(drelmax::IDS_NODE_NOT_ALLOW, not_allow_enum, sizeof not_allow_enum);
  for (WORD i = 0; i < v.count; ++i) {
    const BYTE* rec = v.data + authlist::kRecordsAt + std::size_t{i} * authnode::kSize;
    BYTE* n = m_tables.Node(i);
    const WORD type = static_cast<WORD>(le::get(rec, authnode::wSegmentType));
    const WORD segment = static_cast<WORD>(le::get(rec, authnode::wSegment));
    const WORD slot = static_cast<WORD>(le::get(rec, authnode::wSlot));
    le::put(n, nodeentry::nSegmentType, type);
    le::put(n, nodeentry::nSegment, segment);
    le::put(n, nodeentry::nSlot, slot);
    le::put(n, nodeentry::nPort, le::get(rec, authnode::wPort));
    char text[64] = {};
    if (m_pDevCfg) {
      // SegmentText tells the two segment types apart by sign: segment 3 is passed as 3 for type 1
      // and as -3 for type 2. Other types keep an empty text.
      if (type == 1) m_pDevCfg->SegmentText(slot, static_cast<short>(segment), text);
      else if (type == 2) m_pDevCfg->SegmentText(slot, static_cast<short>(-static_cast<short>(segment)), text);
    }
    le::put_text(n, nodeentry::szSegString, text);
    char mac[13] = {};
    vMacToText(rec + authnode::mac.offset, mac);
    le::put_text(n, nodeentry::szMACAddr, mac);
    // Only the value 1 means allowed; every other value is shown as not allowed.
    const bool allow = le::get(rec, authnode::wAccess) == 1;
    le::put_text(n, nodeentry::szAccessType, allow ? allowed : not_allowed);
    le::put_text(n, nodeentry::szAccessEnum, allow ? allow_enum : not_allow_enum);
  }
  return 0;
}

// With no unapplied changes the read starts without a question. Any answer but Yes leaves the
// tables as they are.
void CMainFrame::OnValidateCommand() {
  if (const int n = m_tables.CountUnapplied(); n > 0) {
    const std::string count = std::to_string(n);
    if (drelmax::ShowMessage(drelmax::IDS_ASK_READ_BACK, MB_YESNO | MB_ICONEXCLAMATION, count.c_str()) != IDYES)
      return;
  }
  OnValidate();
}

// The security list was given pointers into the tables, so it is cleared and detached before they
// are freed; the other order would leave it pointing at freed rows.
void CMainFrame::OnValidate() {
  // 1. - 2.
  if (m_pSecureList) {
    m_pSecureList->ClearSheet();
    m_pSecureList->SetTables(nullptr, 0, nullptr, 0);
  }
  if (m_pNodeList) m_pNodeList->RemoveAllRows();
  m_tables.FreeNodeTable();
  m_tables.FreeEntryTable();
  // 3.
  if (m_pSecureList && m_pNodeList) {
    CIniProfile ini;
    char cfg[kSectionSize] = {}, nodes[kSectionSize] = {};
    ini.GetString(kFileId, m_szProfileSection, "CfgTable", "", cfg, sizeof cfg);
    ini.GetString(kFileId, m_szProfileSection, "NodeTable", "", nodes, sizeof nodes);
    m_pSecureList->InitSheet(kFileId, cfg);
    m_pNodeList->InitSheet(kFileId, nodes);
  }
  // 4. - 5.
  m_bReady = 0;
  // Deleting the old worker stops its timer and frees the lists of the last read, so the new read
  // begins with a worker that has no result.
  delete m_pNodeSec;
  m_pNodeSec = new CNodeSecureProcess(this);
  // 6. - 7.
  m_nReadStep = 1;
  if (m_pDevCfg) m_pDevCfg->Start(&m_addrTarget, 1, DC_SEND_PHASE1, m_hWnd, WM_KS_DEVCFG_RESPONSE);
  // State 2 makes StepReadCycle ignore the ticks until the configuration answer arrives.
  m_nReadState = 2;
  StartReadTimer();
}

void CMainFrame::StartReadTimer() {
  if (TIKKSET(m_hWnd, MF_READ_TIMER, MF_READ_MS, nullptr) != 0) return;
  // No timer: say so and leave the commands on, so that Validate can retry.
  drelmax::ShowMessage(drelmax::IDS_NO_TIMER);
  m_nReadState = 1;
  m_nReadStep = 1;
  m_nApplyState = 1;
  m_bReady = 1;
}
