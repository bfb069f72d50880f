// CSecurityStatusTable: the status walk and its row texts. See nsecsts.h.
#include "drelmax/nsecsts.h"

#include <cstdio>
#include <cstring>

#include "drelmax/devcfg.h"
#include "drelmax/dlgres.h"
#include "drelmax/secprof.h"
#include "include/lexbank.h"
#include "include/varhop.h"
#include "platform/afx/app.h"
#include "platform/win/atom.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "snmp/agentsrv.h"
#include "snmp/xltrreq.h"

namespace {

constexpr const char* kFile = "nsecsts";
// The position in this array is the index into DecodeStatusRow's values: 0 slot, 1 port, 2
// security type, 3 learn mode, 4 address, 5 hard action, 6 soft action, 7 status, 8 time stamp.
// Reordering the names changes what each value is taken for.
constexpr const char* kObjects[] = {"q7GxpAuthStatusBrdIndx",      "q7GxpAuthStatusPortIndx",
                                    "q7GxpCurrentPortSecurType",   "q7GxpCurrentStatusAddrLearn",
                                    "q7GxpCurrentAuthMacAddr",     "q7GxpCurrentStatusHardAction",
                                    "q7GxpCurrentStatusSoftAction", "q7GxpCurrentPortSecurStatus",
                                    "q7GxpStatusCollectTimeStamp"};
constexpr WORD kObjectCount = 9;
// The same nine names, separated by line feeds, as the request wants them. This list, kObjects and
// kObjectCount have to change together.
constexpr const char* kObjectList =
    "q7GxpAuthStatusBrdIndx\nq7GxpAuthStatusPortIndx\nq7GxpCurrentPortSecurType\nq7GxpCurrentStatusAddrLearn\n"
    "q7GxpCurrentAuthMacAddr\nq7GxpCurrentStatusHardAction\nq7GxpCurrentStatusSoftAction\n"
    "q7GxpCurrentPortSecurStatus\nq7GxpStatusCollectTimeStamp";
constexpr int kSelectorMulti = 101;

std::string LoadText(UINT id) {
  char text[128] = {};
  LoadString(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

}  // namespace

const UINT WM_QMTX_Q7_SECURITY_STATUS = RegisterWindowMessage("QmtxQ7SecurityStatus");
const UINT WM_KS_STATUS_REPLY = AddAtom("KELSECURE STATUS REPLY");

BEGIN_MESSAGE_MAP(CSecurityStatusTable, CWnd)
ON_REGISTERED_MESSAGE(WM_KS_STATUS_REPLY, OnStatusReply)
END_MESSAGE_MAP()

CSecurityStatusTable::~CSecurityStatusTable() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

// The window must exist before the request is sent, because the reply is addressed to it and
// SendStatusRequest gives up without one. The grid is set up first as well, so that it is ready
// for the rows of the first reply.
void CSecurityStatusTable::Start(CWnd* parent, CAgentSrv* server, CVBControl* control, const NETADDR* target,
                                 int selector, UINT file_id, UINT layout_id, HGLOBAL option_table,
                                 CQ7SecureProfile* profile, CDevCfgProcess* worker) {
  m_pAgentSrv = server;
  m_hOptionTable = option_table;
  m_pProfile = profile;
  m_pDevCfg = worker;
  m_nRequestId = 0;
  CreateEx(0, nullptr, "SecStatus Object Message Handler", WS_CHILD, 5, 5, 5, 5, parent ? parent->m_hWnd : HWND{},
           HMENU{}, nullptr);
  vClearAddr(&m_target);
  if (target) vAssignAddr(&m_target, target);
  m_grid.InitGrid(control, selector == kSelectorMulti ? 5 : 3, file_id, layout_id);
  SendStatusRequest();
}

// The walk runs from all zeros to the highest instance. The upper record is filled with 0xFF, but
// the two long values at 0 and 39 are set to 0x7FFFFFFF, the largest positive one, because
// 0xFFFFFFFF read as a signed long is -1 and would lie below the lower bound.
int CSecurityStatusTable::SetWalkBounds(BYTE* lower, BYTE* upper) {
  if (lower) std::memset(lower, 0, INSTREC_SIZE);
  if (upper) {
    std::memset(upper, 0xFF, INSTREC_SIZE);
    le::wr32(upper, 0, 0x7FFFFFFF);
    le::wr32(upper, 39, 0x7FFFFFFF);
  }
  return -1;
}

// Answers the request's id, or 0 when nothing was sent. The id is kept so that OnStatusReply can
// tell this walk's replies from others.
WORD CSecurityStatusTable::SendStatusRequest() {
  if (!m_pAgentSrv || !m_hWnd) return 0;
  BYTE lower[INSTREC_SIZE];
  BYTE upper[INSTREC_SIZE];
  SetWalkBounds(lower, upper);
  WORD id = 0;
  if (m_pAgentSrv->iRequestObjectRange(nullptr, WM_KS_STATUS_REPLY, kObjectList, kObjectCount, nullptr,
                                       VH_WALKBOUNDED, lower, upper, &id, 1, 1, TRUE, m_hWnd) != 0)
    return 0;
  m_nRequestId = id;
  return id;
}

// Builds one grid row, its fields separated by tabs: location, address, status, secure type. False
// means the row could not be read, and the text is then empty.
bool CSecurityStatusTable::DecodeStatusRow(const BYTE* reply, const BYTE* desc, WORD row, std::string* text) {
  text->clear();
  const WORD count = static_cast<WORD>(le::get(desc, vardesc::wObjectCount));
  // The values lie row after row, so row 2 of a reply with nine objects starts at index 18. From
  // there iNextVarBind moves the index on.
  WORD index = static_cast<WORD>(row * count);
  long values[kObjectCount] = {};
  char mac[13] = {};
  int recognised = 0;
  for (WORD k = 0; k < count; ++k) {
    const BYTE* value = nullptr;
    BYTE type = 0;
    WORD length = 0;
    char name[VH_NAME_SIZE] = {};
    if (iNextVarBind(reply, desc, &index, &value, &type, &length, name, nullptr) != VH_OK) return false;
    // Values are matched by object name and not by their place in the reply, so the agent's order
    // does not matter. An unknown name refuses the row.
    int which = -1;
    for (int i = 0; i < kObjectCount && which < 0; ++i)
      if (std::strstr(name, kObjects[i])) which = i;
    if (which < 0) return false;
    if (which == 4) {
      if (type != VT_MAC || length != 6) return false;
      vMacToText(value, mac);
    } else if (length == 1 || length == 2 || length == 4) {
      values[which] = length == 1 ? value[0] : static_cast<short>(le::rd16(value, 0));
    } else {
      return false;
    }
    ++recognised;
  }
  // A reply with eight objects ends the loop with 8 and is refused, so that a value left at 0 is
  // not shown as if the agent had sent it.
  if (recognised != kObjectCount) return false;
  const WORD slot = static_cast<WORD>(values[0]);
  const WORD port = static_cast<WORD>(values[1]);
  char location[SS_LOCATION_SIZE + 1] = {};
  vFormatOptionText(m_hOptionTable, LB_CLASS_SLOT, 2, slot, 0, SS_LOCATION_SIZE, location);
  // Writes over the slot text when the row is for a port. Port 0 keeps the text of the slot alone.
  if (port != 0) vFormatOptionText(m_hOptionTable, LB_CLASS_PORT, 2, port, 0, SS_LOCATION_SIZE, location);
  CString type_name;
  if (m_pProfile) {
    WORD id = 0;
    const WORD host = static_cast<WORD>(m_pDevCfg ? m_pDevCfg->IsHostSecureSlot(slot) : 0);
    m_pProfile->MatchAgentValues(static_cast<DWORD>(values[2]), static_cast<DWORD>(values[3]),
                                 static_cast<DWORD>(values[5]), static_cast<DWORD>(values[6]), host, &id, type_name);
  }
  const long status = values[7];
  // Needs the six status strings to have consecutive ids: status 1 gives IDS_STATUS_NA, status 3
  // the id two higher. Values such as 0 or 7 get the "invalid" text.
  const UINT status_id = status >= 1 && status <= 6 ? static_cast<UINT>(drelmax::IDS_STATUS_NA + status - 1)
                                                    : drelmax::IDS_STATUS_INVALID;
  *text = std::string(location) + "\t" + mac + "\t" + LoadText(status_id) + "\t" +
          static_cast<const char*>(type_name);
  return true;
}

// The low word of lParam is the request id and the high word the reply block: 0x12340005 is
// request 5 with block 0x1234. The block belongs to this handler, so each way out either frees it
// or passes it on to continue the walk.
LRESULT CSecurityStatusTable::OnStatusReply(WPARAM wParam, LPARAM lParam) {
  const WORD id = LOWORD(static_cast<DWORD>(lParam));
  const HGLOBAL block{HIWORD(static_cast<DWORD>(lParam))};
  const bool full = HIBYTE(static_cast<WORD>(wParam)) == xltrstatus::kWalkFull;
  if (block && full) OutputDebugString("Table Overflow!\n");
  if (!block) return 0;
  // A reply to a request no longer waited for is dropped, but its block must still be freed.
  if (id == 0 || id != m_nRequestId) {
    vFreeXltrReq(block);
    return 0;
  }
  BYTE* data = static_cast<BYTE*>(lpLockMem(block, kFile, __LINE__));
  const HGLOBAL desc_handle{data ? static_cast<WORD>(le::get(data, xltrreq::hVarDesc)) : WORD{0}};
  const BYTE* desc = desc_handle ? static_cast<const BYTE*>(lpLockMem(desc_handle, kFile, __LINE__)) : nullptr;
  if (!desc) {
    if (data) vUnlockMem(block, kFile, __LINE__);
    vFreeXltrReq(block);
    m_nRequestId = 0;
    return 0;
  }
  m_grid.ReDraw().SetNum(0);
  const std::size_t part = le::get(data, xltrreq::wDataOffset);
  // The row count lies in the four bytes just before the data part, so an offset below 4 leaves no
  // place for it and counts as no rows. The count is then held to the descriptor's capacity: 500
  // rows claimed with room for 100 are read as 100.
  DWORD rows = part >= 4 ? le::rd32(data, xltrreq::kShortHeader + part - 4) : 0;
  const DWORD cap = le::get(desc, vardesc::wRowCapacity);
  if (rows > cap) rows = cap;
  for (DWORD r = 0; r < rows; ++r) {
    std::string text;
    const bool ok = DecodeStatusRow(data, desc, static_cast<WORD>(r), &text);
    LONG at = 0;
    m_grid.AddRow(&at, ok ? text.c_str() : "");
    // A row that cannot be decoded is added empty and ends the list, as the rows after it are not
    // tried.
    if (!ok) break;
  }
  vUnlockMem(desc_handle, kFile, __LINE__);
  vUnlockMem(block, kFile, __LINE__);
  m_grid.ReDraw().SetNum(1);
  // A full reply means that the walk has more rows. The same block is handed back to continue it,
  // so it is not freed here, and the new id replaces the old one so that the next reply is
  // accepted. If that fails the id becomes 0 and the walk ends.
  if (full && m_pAgentSrv) {
    WORD next = 0;
    m_nRequestId =
        m_pAgentSrv->iContinueRequest(nullptr, WM_KS_STATUS_REPLY, block, &next, VH_WALKBOUNDED, m_hWnd) == 0 ? next : 0;
  } else {
    vFreeXltrReq(block);
    m_nRequestId = 0;
  }
  return 1;
}
