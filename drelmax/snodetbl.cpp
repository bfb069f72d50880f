// CShowNodeTable: the request chain, the reply decoding and the selected
// records. See snodetbl.h.
#include "drelmax/snodetbl.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "drelmax/mainfrm.h"
#include "drelmax/dlgres.h"
#include "drelmax/msgbox.h"
#include "drelmax/resource.h"
#include "drelmax/viewres.h"
#include "include/lexbank.h"
#include "include/plenor.h"
#include "include/varhop.h"
#include "platform/win/atom.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "snmp/agentsrv.h"
#include "snmp/xltrreq.h"

namespace {

// Reads an agent's table of nodes through a chain of asynchronous requests and keeps it twice, as
// grid rows for display and as fixed-size records in a global block. m_nState and m_nAgentKind
// pick the next request; the reply arrives as a window message whose handler decodes it, moves the
// state on and calls RequestNext. Validate starts with the box type, which selects the option
// table used to name slots and ports, while CreateTable begins at the node walk with option data
// it already has. m_nRequestId ties a reply to the current chain, so late replies of a replaced
// one are dropped. A grid row's item data is its record index, which GetSelectedNodes uses to copy
// out the chosen records.
constexpr const char* kFile = "snodetbl";
constexpr UINT kPrivate = 0x42;
constexpr UINT kShared = 0x2042;
constexpr int kLocationSize = 60;
constexpr WORD kProfileSelector = 3;

// A fixed request: object names, count, request type, the reply message.
struct ShowNodeReq {
  // Names are separated by line feeds, and count must equal the number of names because the
  // request takes both.
  const char* objects;
  WORD count;
  WORD type;
  // A pointer, because the message numbers come from RegisterWindowMessage at run time and are
  // defined further down than these tables; the value is read when a request is sent.
  const UINT* message;
};

const ShowNodeReq kQ7Nodes{"q7CmSNodeIfIndx\nq7CmSNodeBrdIndx\nq7CmSNodePortIndx\nq7CmSNodeMacAddr", 4,
                           VH_WALKBOUNDED, &WM_Q7_SHOW_NODE_REPLY};
const ShowNodeReq kQ4Nodes{"q4EnetShowNodesSlotIndex\nq4EnetShowNodesPortIndex\nq4EnetShowNodesMacAddress", 3,
                           VH_WALKBOUNDED, &WM_Q4_SHOW_NODE_REPLY};
const ShowNodeReq kQ7Factor{"q7ChasGrpIndx\nq7ChasGrpEncodeFactor", 2, VH_WALKBOUNDED, &WM_Q7_ENCODE_FACTOR_REPLY};
const ShowNodeReq kQ7Box{"q7ChasType", 1, VH_GET, &WM_Q7_BOX_TYPE_REPLY};
const ShowNodeReq kQ4Box{"q4ChassisType\nq4ChassisBkplType", 2, VH_GET, &WM_Q4_BOX_TYPE_REPLY};

// The q4 chassis group, the head of a q4 descriptor.
constexpr WORD kQ4ChassisGroup[10] = {1, 3, 6, 1, 4, 1, 32473, 3, 1, 1};

bool Contains(const char* name, const char* part) { return std::strstr(name, part) != nullptr; }

// A signed value of an integer field of 1, 2 or 4 bytes.
long IntegerOf(const BYTE* value, WORD length) {
  if (!value) return 0;
  switch (length) {
    case 1: return static_cast<signed char>(value[0]);
    case 2: return static_cast<short>(le::rd16(value, 0));
    default: return static_cast<long>(static_cast<std::int32_t>(le::rd32(value, 0)));
  }
}

// The rows of a walk reply.
DWORD RowsOf(const BYTE* reply, const BYTE* desc) {
  const std::size_t part = le::get(reply, xltrreq::wDataOffset);
  if (part < vhreq::kRowCountSize) return 0;
  const DWORD n = le::rd32(reply, xltrreq::kShortHeader + part - vhreq::kRowCountSize);
  const DWORD cap = le::get(desc, vardesc::wRowCapacity);
  return n < cap ? n : cap;
}

}  // namespace

const UINT WM_Q7_SHOW_NODE_REPLY = RegisterWindowMessage("Q7 SHOW NODE REPLY");
const UINT WM_Q4_SHOW_NODE_REPLY = RegisterWindowMessage("Q4 SHOW NODE REPLY");
const UINT WM_Q7_ENCODE_FACTOR_REPLY = RegisterWindowMessage("Q7 ENCODE FACTOR REPLY");
const UINT WM_Q7_BOX_TYPE_REPLY = RegisterWindowMessage("Q7 BOX TYPE REPLY");
const UINT WM_Q4_BOX_TYPE_REPLY = RegisterWindowMessage("Q4 BOX TYPE REPLY");

IMPLEMENT_DYNCREATE(CShowNodeTable, CWnd)

BEGIN_MESSAGE_MAP(CShowNodeTable, CWnd)
ON_REGISTERED_MESSAGE(WM_Q7_SHOW_NODE_REPLY, OnShowNodeReply)
ON_REGISTERED_MESSAGE(WM_Q4_SHOW_NODE_REPLY, OnShowNodeReply)
ON_REGISTERED_MESSAGE(WM_Q7_ENCODE_FACTOR_REPLY, OnEncodeFactorReply)
ON_REGISTERED_MESSAGE(WM_Q7_BOX_TYPE_REPLY, OnBoxTypeReply)
ON_REGISTERED_MESSAGE(WM_Q4_BOX_TYPE_REPLY, OnBoxTypeReply)
END_MESSAGE_MAP()

CShowNodeTable::CShowNodeTable() = default;

CShowNodeTable::~CShowNodeTable() {
  if (m_hBounds) vFreeMem(m_hBounds, kFile, __LINE__);
  m_hBounds = {};
  delete m_pAgentSrv;
  m_pAgentSrv = nullptr;
  if (m_hRecords) vFreeMem(m_hRecords, kFile, __LINE__);
  m_hRecords = {};
  if (m_hOptionTable) vFreeOptionTable(m_hOptionTable);
  m_hOptionTable = {};
  if (m_hWnd) DestroyWindow();
}

BOOL CShowNodeTable::CreateTable(CWnd* owner, CVBControl* control, const NETADDR* target, int selection,
                                 UINT file_id, UINT section_id) {
  // The window is created without WS_VISIBLE: it exists to receive the reply messages.
  if (!CreateEx(0, nullptr, "ShowNode Object Message Handler", WS_CHILD, 5, 5, 5, 5,
                owner ? owner->m_hWnd : HWND{}, HMENU{}, nullptr))
    return FALSE;
  vClearAddr(&m_target);
  if (target) vAssignAddr(&m_target, target);
  m_pAgentSrv = new CAgentSrv(m_hWnd);
  // SetTarget clears m_target before copying its argument, so it must be given a copy. m_target is
  // emptied first so that SetTarget finds no earlier target to fall back on.
  NETADDR first{};
  vAssignAddr(&first, &m_target);
  vClearAddr(&m_target);
  const int target_result = SetTarget(&first);
  m_nRequestId = 0;
  m_hBounds = hAllocMem(kShared, SN_BOUNDS_SIZE, kFile, __LINE__);
  if (m_hBounds) {
    win::GlobalLockGuard g(m_hBounds);
    if (g.data()) std::memset(g.data() + SN_BOUNDS_SIZE / 2, 0xFF, SN_BOUNDS_SIZE / 2);
  }
  m_grid.InitGrid(control, selection == SN_SELECT_MULTI ? 5 : 3, file_id, section_id);
  // The device's own option table: the last configuration read's.
  std::memcpy(m_descriptor, drelmax::g_OptionDescriptor, sizeof m_descriptor);
  m_nOptionId = drelmax::g_nOptionTableId;
  LoadOptions();
  // A target that fails does not fail the creation. The table then stays empty, and Validate can
  // give it another target later.
  if (target_result == 0) {
    m_nState = SN_STATE_SHOW_NODES;
    RequestNext();
  }
  return TRUE;
}

void CShowNodeTable::Assign(const NETADDR* addr) {
  char read[PL_COMMUNITY_SIZE] = {};
  char write[PL_COMMUNITY_SIZE] = {};
  bGetDefaultCommunity(PL_READ, read, sizeof read);
  bGetDefaultCommunity(PL_WRITE, write, sizeof write);
  const BYTE qualifier[INSTREC_SIZE] = {};
  m_pAgentSrv->vAssignNewTarget(addr, read, write, SN_TIMEOUT, 0, 0, 0, kProfileSelector, qualifier);
}

// Points the agent object at addr, then probes one object of each table to learn the agent kind.
// m_nAgentKind and m_target change only on success; the result is 0 then and 1 otherwise. addr
// must not point to m_target, which is cleared before the copy.
int CShowNodeTable::SetTarget(const NETADDR* addr) {
  if (!m_pAgentSrv || !addr) return 1;
  Assign(addr);
  if (m_pAgentSrv->iIdentifyAgent() != 0) {
    drelmax::ShowMessage(drelmax::IDS_NO_IDENTIFY);
    return 1;
  }
  WORD kind;
  if (m_pAgentSrv->iCheckObject("q7CmSNodeIfIndx") == 0) {
    kind = SN_KIND_Q7;
  } else if (m_pAgentSrv->iCheckObject("q4EnetShowNodesSlotIndex") == 0) {
    kind = SN_KIND_Q4;
  } else {
    if (bIsAddrEmpty(&m_target)) {
      drelmax::ShowMessage(drelmax::IDS_NO_SHOW_NODES);
      return 1;
    }
    // The new agent answered but has neither table, so the previous target is assigned again. The
    // message depends on whether that one still identifies.
    Assign(&m_target);
    drelmax::ShowMessage(m_pAgentSrv->iIdentifyAgent() == 0 ? drelmax::IDS_NO_SHOW_NODES : drelmax::IDS_NO_IDENTIFY);
    return 1;
  }
  m_nAgentKind = kind;
  vClearAddr(&m_target);
  vAssignAddr(&m_target, addr);
  return 0;
}

// A target that is refused leaves the rows in place. Once RequestNext has replaced m_nRequestId,
// Take rejects replies of the former chain, so they cannot add rows to the emptied grid.
int CShowNodeTable::Validate(const NETADDR* addr) {
  if (SetTarget(addr) != 0) return 1;
  m_nState = SN_STATE_BOX_TYPE;
  RequestNext();
  ResetRows();
  return 0;
}

// Either pointer may be null. The upper bound is all 0xFF except for the four-byte fields at 0 and
// 39: there 0xFFFFFFFF would read as -1 when signed, so they get the largest positive value
// instead.
void CShowNodeTable::InitRange(BYTE* lower, BYTE* upper) {
  if (lower) std::memset(lower, 0, INSTREC_SIZE);
  if (!upper) return;
  std::memset(upper, 0xFF, INSTREC_SIZE);
  le::wr32(upper, 0, 0x7FFFFFFF);
  le::wr32(upper, 39, 0x7FFFFFFF);
}

WORD CShowNodeTable::RequestNext() {
  if (!m_pAgentSrv) return 0;
  const bool q4 = m_nAgentKind == SN_KIND_Q4;
  const ShowNodeReq& r = m_nState == SN_STATE_BOX_TYPE         ? (q4 ? kQ4Box : kQ7Box)
                         : m_nState == SN_STATE_ENCODE_FACTOR ? kQ7Factor
                                                              : (q4 ? kQ4Nodes : kQ7Nodes);
  // The fallback option id, which stays in force when the reply has no usable factor for group 3.
  if (m_nState == SN_STATE_ENCODE_FACTOR) m_nOptionId = 1;
  BYTE lower[INSTREC_SIZE];
  BYTE upper[INSTREC_SIZE];
  InitRange(lower, upper);
  // The bounds block stays locked while the request is built; the records
  // carry no addresses of it.
  BYTE* bounds = m_hBounds ? static_cast<BYTE*>(lpLockMem(m_hBounds, kFile, __LINE__)) : nullptr;
  WORD id = 0;
  const int result = m_pAgentSrv->iRequestObjectRange(nullptr, *r.message, r.objects, r.count, nullptr, r.type,
                                                      lower, upper, &id, 1, 1, FALSE, m_hWnd);
  if (bounds) vUnlockMem(m_hBounds, kFile, __LINE__);
  // A request that fails leaves 0 here, an id that Take refuses.
  m_nRequestId = result == 0 ? id : 0;
  // A new walk has no earlier pass, so its first row must not be compared with m_last.
  m_bContinued = false;
  return m_nRequestId;
}

// Records and rows are dropped together, because the item data of the rows are indexes into the
// block.
void CShowNodeTable::ResetRows() {
  m_nRecords = 0;
  if (m_hRecords) vFreeMem(m_hRecords, kFile, __LINE__);
  m_hRecords = {};
  m_grid.RemoveAllRows();
}

// Has to run again after m_descriptor or m_nOptionId changes, since the loaded table is chosen by
// both.
void CShowNodeTable::LoadOptions() {
  if (m_hOptionTable) vFreeOptionTable(m_hOptionTable);
  m_hOptionTable = {};
  vLoadOptionTable(m_descriptor, m_nOptionId, &m_hOptionTable);
}

// Splits lParam into the request id (low word) and the block handle (high word): 0x01230007 is
// block 0x0123 of request 7. On true the block and its descriptor are locked, and the caller must
// call Release and then free the block or pass it on. On false nothing stays locked and a block
// that came with the message has been freed.
bool CShowNodeTable::Take(LPARAM lParam, HGLOBAL* block, BYTE** data, HGLOBAL* desc_handle, const BYTE** desc) {
  const WORD id = LOWORD(static_cast<DWORD>(lParam));
  *block = HGLOBAL{HIWORD(static_cast<DWORD>(lParam))};
  *data = nullptr;
  *desc = nullptr;
  *desc_handle = {};
  if (!*block) return false;
  // A reply of a chain that a later request replaced is not ours.
  if (id == 0 || id != m_nRequestId) {
    vFreeXltrReq(*block);
    return false;
  }
  *data = static_cast<BYTE*>(lpLockMem(*block, kFile, __LINE__));
  // The descriptor's handle is stored inside the reply, so the reply must be locked before the
  // descriptor can be.
  if (*data) *desc_handle = HGLOBAL{static_cast<WORD>(le::get(*data, xltrreq::hVarDesc))};
  if (*desc_handle) *desc = static_cast<const BYTE*>(lpLockMem(*desc_handle, kFile, __LINE__));
  if (!*desc) {
    if (*data) vUnlockMem(*block, kFile, __LINE__);
    vFreeXltrReq(*block);
    *data = nullptr;
    return false;
  }
  return true;
}

// Unlocks without freeing, because OnShowNodeReply may still hand the block to iContinueRequest.
void CShowNodeTable::Release(HGLOBAL block, HGLOBAL desc_handle) {
  vUnlockMem(desc_handle, kFile, __LINE__);
  vUnlockMem(block, kFile, __LINE__);
}

// Turns the chassis type into m_descriptor, the key for the option table. A value that cannot be
// used ends the loop but not the chain, which goes on with the descriptor as it then stands.
LRESULT CShowNodeTable::OnBoxTypeReply(WPARAM, LPARAM lParam) {
  HGLOBAL block;
  BYTE* data;
  HGLOBAL desc_handle;
  const BYTE* desc;
  if (!Take(lParam, &block, &data, &desc_handle, &desc)) return 0;
  const WORD count = static_cast<WORD>(le::get(desc, vardesc::wObjectCount));
  WORD index = 0;
  for (WORD k = 0; k < count; ++k) {
    const BYTE* value = nullptr;
    BYTE type = 0;
    WORD length = 0;
    char name[VH_NAME_SIZE] = {};
    if (iNextVarBind(data, desc, &index, &value, &type, &length, name, nullptr) != VH_OK) break;
    if (type == VT_OID && Contains(name, "ChasType")) {
      // The value as the MIB library holds it: the count, then the words.
      BYTE d[80] = {};
      // The object identifier arrives as 16-bit words, so a value of 20 bytes has 10 of them. They
      // go to bytes 2 to 21 of d, after the count; the loop's bound stops at 39 words, which fill
      // the 80 bytes.
      const WORD words = static_cast<WORD>(length / 2);
      le::wr16(d, 0, words);
      for (WORD i = 0; i < words && static_cast<std::size_t>(2 + 2 * i + 2) <= sizeof d; ++i) le::wr16(d, 2 + 2 * i, le::rd16(value, 2 * i));
      std::memcpy(m_descriptor, d, sizeof d);
      break;
    }
    if (type == VT_INTEGER || type == VT_INTEGER7) {
      if (Contains(name, "ChassisType")) {
        // This clears the whole descriptor, including byte 22, so the chassis type has to come
        // before the backplane type, as it does in kQ4Box. The ten group words fill bytes 0 to 19
        // and the type follows at byte 20.
        std::memset(m_descriptor, 0, sizeof m_descriptor);
        for (int i = 0; i < 10; ++i) le::wr16(m_descriptor, 2 * i, kQ4ChassisGroup[i]);
        m_descriptor[20] = static_cast<BYTE>(IntegerOf(value, length));
      } else if (Contains(name, "ChassisBkplType")) {
        m_descriptor[22] = static_cast<BYTE>(IntegerOf(value, length));
      } else {
        break;
      }
      continue;
    }
    break;
  }
  Release(block, desc_handle);
  vFreeXltrReq(block);
  m_nOptionId = 1;
  // A q4 agent has no encode factor request, so its option table is loaded now. For q7 the factor
  // decides the option id, and loading waits for that reply.
  if (m_nAgentKind == SN_KIND_Q4) {
    m_nState = SN_STATE_SHOW_NODES;
    LoadOptions();
  } else {
    m_nState = SN_STATE_ENCODE_FACTOR;
  }
  RequestNext();
  return 0;
}

// Looks through the rows for group 3 and takes its factor as the option id.
LRESULT CShowNodeTable::OnEncodeFactorReply(WPARAM, LPARAM lParam) {
  HGLOBAL block;
  BYTE* data;
  HGLOBAL desc_handle;
  const BYTE* desc;
  if (!Take(lParam, &block, &data, &desc_handle, &desc)) return 0;
  const WORD count = static_cast<WORD>(le::get(desc, vardesc::wObjectCount));
  const DWORD rows = RowsOf(data, desc);
  WORD index = 0;
  for (DWORD r = 0; r < rows; ++r) {
    // -1 marks a column that was not seen, so a row without a factor cannot change the option id.
    long group = -1, factor = -1;
    WORD taken = 0;
    for (WORD k = 0; k < count; ++k) {
      const BYTE* value = nullptr;
      BYTE type = 0;
      WORD length = 0;
      char name[VH_NAME_SIZE] = {};
      if (iNextVarBind(data, desc, &index, &value, &type, &length, name, nullptr) != VH_OK || type != VT_INTEGER)
        break;
      if (Contains(name, "ChasGrpIndx"))
        group = IntegerOf(value, length);
      else if (Contains(name, "EncodeFactor"))
        factor = IntegerOf(value, length);
      ++taken;
    }
    // After an incomplete row the running index no longer stands at the start of a row, so the
    // rest is not read.
    if (taken != count) break;
    if (group == 3 && factor >= 0) m_nOptionId = static_cast<WORD>(factor);
  }
  Release(block, desc_handle);
  vFreeXltrReq(block);
  m_nState = SN_STATE_SHOW_NODES;
  // The table must be loaded before node rows arrive, because DecodeShowNodeRow formats their
  // locations with it.
  LoadOptions();
  RequestNext();
  return 0;
}

// Decodes one row into a record and its tab-separated grid text. Columns are recognised by parts
// of their names, which lets both agent kinds share the code; q4 has no interface column, so that
// field is 0. On false, record and text are untouched.
bool CShowNodeTable::DecodeShowNodeRow(const BYTE* reply, const BYTE* desc, WORD row, BYTE* record, char* text,
                                       int size) {
  const WORD count = static_cast<WORD>(le::get(desc, vardesc::wObjectCount));
  // Values lie row after row: with 4 columns, row 5 starts at value 20.
  WORD index = static_cast<WORD>(row * count);
  long ifindex = 0, slot = 0, port = 0;
  char mac[13] = {};
  WORD taken = 0;
  for (WORD k = 0; k < count; ++k, ++taken) {
    const BYTE* value = nullptr;
    BYTE type = 0;
    WORD length = 0;
    char name[VH_NAME_SIZE] = {};
    if (iNextVarBind(reply, desc, &index, &value, &type, &length, name, nullptr) != VH_OK) break;
    if (type == VT_INTEGER) {
      const long v = IntegerOf(value, length);
      if (Contains(name, "IfInd"))
        ifindex = v;
      else if (Contains(name, "SlotIndex") || Contains(name, "BoardIndex") || Contains(name, "SlotNum") ||
               Contains(name, "BrdIndx"))
        slot = v;
      else if (Contains(name, "PortInd") || Contains(name, "PortNum"))
        port = v;
      else
        break;
    } else if (type == VT_MAC && length == 6) {
      vMacToText(value, mac);
    } else {
      break;
    }
  }
  if (taken != count) return false;
  // Zeroing the whole record gives unused bytes a fixed value, which the memcmp against m_last in
  // OnShowNodeReply depends on.
  std::memset(record, 0, shownode::kSize);
  // The fields keep the low 16 bits, so -1 is stored as 0xFFFF.
  le::put(record, shownode::nIfIndex, static_cast<DWORD>(ifindex) & 0xFFFF);
  le::put(record, shownode::nSlot, static_cast<DWORD>(slot) & 0xFFFF);
  le::put(record, shownode::nPort, static_cast<DWORD>(port) & 0xFFFF);
  le::put_text(record, shownode::szMACAddr, mac);
  char location[kLocationSize + 1] = {};
  vFormatOptionText(m_hOptionTable, LB_CLASS_SLOT, 2, static_cast<unsigned>(slot), 0, kLocationSize, location);
  vFormatOptionText(m_hOptionTable, LB_CLASS_PORT, 2, static_cast<unsigned>(port), 0, kLocationSize, location);
  std::snprintf(text, static_cast<std::size_t>(size), "%s\t%s\t%s", location, mac, "");
  return true;
}

// Adds one pass of the walk to the records and the grid. A full table is not an error: the rows
// are taken as usual and the walk is continued from the same block.
LRESULT CShowNodeTable::OnShowNodeReply(WPARAM wParam, LPARAM lParam) {
  const bool full = HIBYTE(static_cast<WORD>(wParam)) == xltrstatus::kWalkFull;
  if (full && HIWORD(static_cast<DWORD>(lParam))) OutputDebugString("Table Overflow!\n");
  HGLOBAL block;
  BYTE* data;
  HGLOBAL desc_handle;
  const BYTE* desc;
  if (!Take(lParam, &block, &data, &desc_handle, &desc)) return 0;
  const DWORD rows = RowsOf(data, desc);
  // The extra record is the zeroed one that ends the list: 100 records held and 50 new rows need
  // room for 151.
  const DWORD room = static_cast<DWORD>(m_nRecords) + rows + 1;
  HGLOBAL records = m_hRecords;
  // Record indexes are passed as WORDs, so a larger table is refused and handled like a failed
  // allocation.
  if (room > 0xFFFF) {
    records = {};
  } else if (!records) {
    records = hAllocMem(kPrivate, room * shownode::kSize, kFile, __LINE__);
  } else if (rows > 0) {
    // With no new rows the block already has room for its end record and is left alone. A failed
    // reallocation leaves the old block valid, and m_hRecords still refers to it.
    records = GlobalReAlloc(m_hRecords, room * shownode::kSize, GMEM_MOVEABLE | GMEM_ZEROINIT);
  }
  BYTE* out = records ? static_cast<BYTE*>(lpLockMem(records, kFile, __LINE__)) : nullptr;
  if (!out) {
    // A new or moved block that cannot be locked is still kept here, so that ResetRows or the
    // destructor frees it.
    if (records && records != m_hRecords) m_hRecords = records;
    Release(block, desc_handle);
    vFreeXltrReq(block);
    m_nRequestId = 0;
    drelmax::ShowMessage(drelmax::IDS_NO_MEMORY_SHOW_NODES);
    return 0;
  }
  m_hRecords = records;
  // Redrawing is off while rows are added and is turned on again after the loop.
  m_grid.ReDraw().SetNum(0);
  for (DWORD r = 0; r < rows; ++r) {
    BYTE record[shownode::kSize];
    char text[160] = {};
    if (!DecodeShowNodeRow(data, desc, static_cast<WORD>(r), record, text, sizeof text)) {
      // A row that does not decode ends the pass; it gets an empty row and
      // no record.
      LONG at = 0;
      m_grid.AddRow(&at, "");
      // -1 is no record index, so GetSelectedNodes passes over this row.
      m_grid.SetRowItemData(at, -1);
      break;
    }
    // The first row of a continued pass is the last row of the one before.
    if (r == 0 && m_bContinued && std::memcmp(record, m_last, sizeof record) == 0) continue;
    std::memcpy(out + static_cast<std::size_t>(m_nRecords) * shownode::kSize, record, sizeof record);
    // Kept for the next pass, which may begin by repeating this row.
    std::memcpy(m_last, record, sizeof record);
    LONG at = 0;
    m_grid.AddRow(&at, text);
    // Stored before the counter goes up, so the first record has index 0 and the item data matches
    // its place in the block.
    m_grid.SetRowItemData(at, m_nRecords);
    ++m_nRecords;
  }
  std::memset(out + static_cast<std::size_t>(m_nRecords) * shownode::kSize, 0, shownode::kSize);
  vUnlockMem(records, kFile, __LINE__);
  m_grid.ReDraw().SetNum(1);
  Release(block, desc_handle);
  if (full) {
    // The continued pass must report with the message of the agent kind, so that it comes back to
    // this handler.
    const UINT message = m_nAgentKind == SN_KIND_Q4 ? WM_Q4_SHOW_NODE_REPLY : WM_Q7_SHOW_NODE_REPLY;
    WORD id = 0;
    if (m_pAgentSrv && m_pAgentSrv->iContinueRequest(nullptr, message, block, &id, VH_WALKBOUNDED, m_hWnd) == 0) {
      m_nRequestId = id;
      m_bContinued = true;
    } else {
      m_nRequestId = 0;
    }
  } else {
    vFreeXltrReq(block);
    m_nRequestId = 0;
  }
  return 0;
}

// out must hold shownode::kSize bytes; it is not written when the index is out of range or the
// block is missing.
bool CShowNodeTable::Record(WORD r, BYTE* out) const {
  if (r >= m_nRecords || !m_hRecords) return false;
  win::GlobalLockGuard g(m_hRecords);
  if (!g.data()) return false;
  std::memcpy(out, g.data() + static_cast<std::size_t>(r) * shownode::kSize, shownode::kSize);
  return true;
}

// The caller owns the returned block. Null with a count of 0 means either that no record was
// selected, which is silent, or that memory ran out, which shows a message. The block has room for
// one record more than the count.
HGLOBAL CShowNodeTable::GetSelectedNodes(WORD* count) {
  if (count) *count = 0;
  std::vector<WORD> picked;
  // The search starts from 0, and each row found is the starting point for the next, until no
  // positive row comes back.
  for (LONG row = m_grid.GetMultiSelItem(0); row > 0; row = m_grid.GetMultiSelItem(row)) {
    const LONG r = m_grid.GetRowItemData(row);
    if (r >= 0 && r < m_nRecords) picked.push_back(static_cast<WORD>(r));
  }
  if (picked.empty()) return {};
  const HGLOBAL h = hAllocMem(kPrivate, static_cast<DWORD>((picked.size() + 1) * shownode::kSize), kFile, __LINE__);
  BYTE* to = h ? static_cast<BYTE*>(lpLockMem(h, kFile, __LINE__)) : nullptr;
  const BYTE* from = m_hRecords ? static_cast<const BYTE*>(lpLockMem(m_hRecords, kFile, __LINE__)) : nullptr;
  // Either lock may have succeeded alone, so each is undone separately, and the new block is
  // unlocked before it is freed.
  if (!to || !from) {
    if (to) vUnlockMem(h, kFile, __LINE__);
    if (from) vUnlockMem(m_hRecords, kFile, __LINE__);
    if (h) vFreeMem(h, kFile, __LINE__);
    drelmax::ShowMessage(drelmax::IDS_NO_MEMORY_SHOW_NODES);
    return {};
  }
  for (std::size_t i = 0; i < picked.size(); ++i)
    std::memcpy(to + i * shownode::kSize, from + static_cast<std::size_t>(picked[i]) * shownode::kSize,
                shownode::kSize);
  vUnlockMem(m_hRecords, kFile, __LINE__);
  vUnlockMem(h, kFile, __LINE__);
  if (count) *count = static_cast<WORD>(picked.size());
  return h;
}
