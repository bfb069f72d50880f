// CAgentSrv: requests by name, the pending table, reply delivery and agent
// identification; hCreateXltr and iDestroyXltr. See snmp/agentsrv.h.
#include "snmp/agentsrv.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "include/kelpie.h"
#include "include/plenor.h"
#include "include/varhop.h"
#include "include/varkel.h"
#include "platform/win/host.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "snmp/xltr.h"
#include "snmp/xltrreq.h"

// ---- Translator start and end ---------------------------------------------------

HWND hCreateXltr(HINSTANCE instance, HWND owner, const char* name, BOOL as_given) {
  // The class name is cut at 95 characters. With the name "Abc" and an owner handle of 0x1A2C the
  // second branch gives "Abc1a2c", so two owners sharing a name still get different classes;
  // as_given turns that suffix off.
  char cls[96];
  if (name && as_given)
    std::snprintf(cls, sizeof cls, "%s", name);
  else if (name)
    std::snprintf(cls, sizeof cls, "%s%x", name, static_cast<unsigned>(owner.raw()));
  else
    std::snprintf(cls, sizeof cls, "DefXltrClass%x", static_cast<unsigned>(owner.raw()));
  HWND hwnd;
  if (iXltrInit(instance, owner, cls, nullptr, 0, 0, &hwnd, HGLOBAL{}) != 0) return HWND{};
  return hwnd;
}

// The result is fixed at 0 and says nothing about how the translator ended.
int iDestroyXltr() {
  iXltrDestroy();
  return 0;
}

// ---- Callbacks in the pending table -------------------------------------------------
//
// An entry has 32 bits for its callback; a procedure address does not fit,
// so the entry keeps a token: the place of the procedure in this list, plus one.

namespace {

// The longest wait between two looks at a pending identification.
constexpr int kIdentifyWaitMs = 50;

// The list only grows, so a token stays good for as long as the program runs, even after the
// pending entry that held it is gone.
std::vector<AGENTSRVCALLBACK>& Callbacks() {
  static std::vector<AGENTSRVCALLBACK> list;
  return list;
}

// The same procedure gets the same token again: the first callback stored gets 1, a second one 2,
// and the first asked for once more 1. Token 0 is kept for "no callback", which is why places are
// counted from one.
DWORD CallbackToken(AGENTSRVCALLBACK cb) {
  if (!cb) return 0;
  auto& list = Callbacks();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == cb) return static_cast<DWORD>(i + 1);
  list.push_back(cb);
  return static_cast<DWORD>(list.size());
}

// Token 0 and tokens beyond the end of the list give null, which the caller has to test before
// calling.
AGENTSRVCALLBACK CallbackOf(DWORD token) {
  auto& list = Callbacks();
  return token && token <= list.size() ? list[token - 1] : nullptr;
}

bool AddrEmpty(const NETADDR& a) { return bIsAddrEmpty(&a) != 0; }

// The destination must have room for 80 bytes; longer text is cut to 79 characters and ended with
// a zero.
void CopyText80(char* dst, const char* src) {
  std::snprintf(dst, 80, "%s", src);
}

}  // namespace

// ---- Construction and target ---------------------------------------------------------

IMPLEMENT_DYNAMIC(CAgentSrv, CWnd)

BEGIN_MESSAGE_MAP(CAgentSrv, CWnd)
ON_MESSAGE(WM_XLTR_REPLY, OnXltrReply)
END_MESSAGE_MAP()

CAgentSrv::CAgentSrv(HWND parent) {
  // The window has no size and exists to receive WM_XLTR_REPLY. A failure to create it or to open
  // MIB access is not reported here; it shows up later, when a request tests both and returns
  // AS_ERR.
  vClearAddr(&m_addr);
  CreateEx(0, nullptr, kAgentSrvTitle, WS_CHILD, 5, 5, 0, 0, parent, HMENU{}, nullptr);
  m_dwMibAccess = dwOpenMibAccess();
  OutputDebugString("CAgentSrv:CAgentSrv exit.\n");
}

// The window goes first, so that no reply can be dispatched to this object once its pending table
// is released.
CAgentSrv::~CAgentSrv() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  if (m_dwMibAccess) vCloseMibAccess(m_dwMibAccess);
  m_dwMibAccess = 0;
  if (m_hPending) vFreeMem(m_hPending, __FILE__, __LINE__);
  m_hPending = HGLOBAL{};
}

// A null address or qualifier clears the stored one, but a null community keeps the old text. Any
// profile id given as zero makes the next request that wants a profile run the identification
// first. The pending table is not touched, so replies to requests sent to the previous target are
// still delivered.
void CAgentSrv::vAssignNewTarget(const NETADDR* addr, const char* read_community, const char* write_community,
                                 WORD timeout, DWORD profile_id1, DWORD profile_id2, DWORD agent_id, WORD selector,
                                 const BYTE* qualifier) {
  if (addr)
    vAssignAddr(&m_addr, addr);
  else
    vClearAddr(&m_addr);
  if (read_community) CopyText80(m_szReadComm, read_community);
  if (write_community) CopyText80(m_szWriteComm, write_community);
  m_wTimeout = timeout;
  m_dwProfileId1 = profile_id1;
  m_dwProfileId2 = profile_id2;
  m_dwAgentId = agent_id;
  m_wSelector = selector;
  if (qualifier)
    std::memcpy(m_qualifier, qualifier, AGENTQUAL_SIZE);
  else
    std::memset(m_qualifier, 0, AGENTQUAL_SIZE);
  if (!m_dwMibAccess) m_dwMibAccess = dwOpenMibAccess();
  OutputDebugString("CAgentSrv:vAssignNewTarget exit.\n");
}

// Null outputs are skipped. Each community buffer must hold 80 bytes, the size CopyText80 writes
// within.
void CAgentSrv::vGetTarget(NETADDR* addr, char* read_community, char* write_community, WORD* timeout) const {
  if (addr) vAssignAddr(addr, &m_addr);
  if (read_community) CopyText80(read_community, m_szReadComm);
  if (write_community) CopyText80(write_community, m_szWriteComm);
  if (timeout) *timeout = m_wTimeout;
}

void CAgentSrv::vGetProfileIds(DWORD* id1, DWORD* id2, DWORD* agent_id) const {
  if (id1) *id1 = m_dwProfileId1;
  if (id2) *id2 = m_dwProfileId2;
  if (agent_id) *agent_id = m_dwAgentId;
}

// ---- Pending table -------------------------------------------------------------------

WORD CAgentSrv::AddPending(HWND notify, WORD type, AGENTSRVCALLBACK callback, UINT message) {
  using namespace pendingreq;
  // The table is made on the first request: 100 entries of 12 bytes, 1200 bytes in all. An entry
  // is free when its wId is 0, so a new table has to start out as zeros.
  if (!m_hPending) {
    m_hPending = hAllocMem(CVM_PRIVATE, kPendingGrowth * kSize, __FILE__, __LINE__);
    if (!m_hPending) return 0;
    m_wPendingCap = kPendingGrowth;
  }
  // The first pass looks for a free entry; if there is none the table grows and the second pass
  // finds the first of the new entries. With 100 entries in use, for example, the second pass
  // stops at index 100.
  for (int attempt = 0; attempt < 2; ++attempt) {
    BYTE* t = static_cast<BYTE*>(lpLockMem(m_hPending, __FILE__, __LINE__));
    if (!t) return 0;
    for (WORD i = 0; i < m_wPendingCap; ++i) {
      BYTE* e = t + i * kSize;
      if (le::get(e, wId) != 0) continue;
      const WORD id = m_wNextId;
      // Ids run from 1 to 65535 and then start at 1 again. Zero is skipped because it marks a free
      // entry and tells the caller that no id was given.
      m_wNextId = static_cast<WORD>(m_wNextId == 0xFFFF ? 1 : m_wNextId + 1);
      le::put(e, wId, id);
      le::put(e, wType, type);
      le::put(e, dwCallback, CallbackToken(callback));
      le::put(e, wMessage, static_cast<WORD>(message));
      le::put(e, hwndNotify, notify.raw());
      vUnlockMem(m_hPending, __FILE__, __LINE__);
      return id;
    }
    // The lock must be given up before the table is reallocated, since the block may have to move;
    // pointers into the old table are dead after that.
    vUnlockMem(m_hPending, __FILE__, __LINE__);
    // The capacity is a WORD, so growth stops before it would wrap: 65400 may still become 65500,
    // but 65500 is above 65435 and the request is refused.
    if (attempt == 1 || m_wPendingCap > 0xFFFF - kPendingGrowth) break;
    const WORD cap = static_cast<WORD>(m_wPendingCap + kPendingGrowth);
    // The added part must be zero to count as free entries. If the call fails the old block stays
    // valid, so m_hPending and the capacity are changed only after success.
    HGLOBAL grown = GlobalReAlloc(m_hPending, static_cast<DWORD>(cap) * kSize, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) return 0;
    m_hPending = grown;
    m_wPendingCap = cap;
  }
  return 0;
}

// Id 0 is turned away because it would match the first free entry. An id that is not in the table
// changes nothing.
void CAgentSrv::FreePending(WORD id) {
  using namespace pendingreq;
  if (!m_hPending || id == 0) return;
  BYTE* t = static_cast<BYTE*>(lpLockMem(m_hPending, __FILE__, __LINE__));
  if (!t) return;
  for (WORD i = 0; i < m_wPendingCap; ++i) {
    BYTE* e = t + i * kSize;
    if (le::get(e, wId) == id) {
      std::memset(e, 0, kSize);
      break;
    }
  }
  vUnlockMem(m_hPending, __FILE__, __LINE__);
}

int CAgentSrv::PendingInUse() const {
  using namespace pendingreq;
  if (!m_hPending) return 0;
  win::GlobalLockGuard g(m_hPending);
  if (!g) return 0;
  int n = 0;
  for (WORD i = 0; i < m_wPendingCap; ++i)
    if (le::get(g.data() + i * kSize, wId) != 0) ++n;
  return n;
}

// ---- Requests ----------------------------------------------------------------------

struct CAgentSrv::Submit {
  // The arguments of the three public request calls in one place, so that Request is the single
  // path for all of them. The pointers are borrowed and used only during the call. A callback or a
  // nonzero message is required; if both are given, Deliver posts the message and does not call
  // the callback.
  AGENTSRVCALLBACK callback = nullptr;
  UINT message = 0;
  const char* names = nullptr;
  WORD count = 0;
  const NETADDR* explicit_addr = nullptr;
  WORD type = 0;
  const BYTE* instrec = nullptr;  // the instance, or the lower bound of a range
  // Null leaves the upper bound out, which reaches iSetInstanceRange as handle 0.
  const BYTE* upper = nullptr;
  bool range = false;
  const char* values = nullptr;  // set requests
  WORD* id_out = nullptr;
  WORD pass1 = 0, pass2 = 0;
  // TRUE skips identification and builds the request with agent id 0 in place of the stored one.
  BOOL no_profile = FALSE;
  HWND notify;
};

int CAgentSrv::iRequestObjects(AGENTSRVCALLBACK callback, UINT message, const char* names, WORD count,
                               const NETADDR* explicit_addr, WORD request_type, const BYTE* instrec,
                               WORD* request_id, WORD pass1, WORD pass2, BOOL no_profile, HWND notify) {
  Submit s;
  s.callback = callback;
  s.message = message;
  s.names = names;
  s.count = count;
  s.explicit_addr = explicit_addr;
  s.type = request_type;
  s.instrec = instrec;
  s.id_out = request_id;
  s.pass1 = pass1;
  s.pass2 = pass2;
  s.no_profile = no_profile;
  s.notify = notify;
  return Request(s);
}

int CAgentSrv::iRequestObjectRange(AGENTSRVCALLBACK callback, UINT message, const char* names, WORD count,
                                   const NETADDR* explicit_addr, WORD request_type, const BYTE* lower,
                                   const BYTE* upper, WORD* request_id, WORD pass1, WORD pass2, BOOL no_profile,
                                   HWND notify) {
  Submit s;
  s.callback = callback;
  s.message = message;
  s.names = names;
  s.count = count;
  s.explicit_addr = explicit_addr;
  s.type = request_type;
  // The lower bound travels in the field of the single instance, so both kinds of request build
  // their first instance list in the same way.
  s.instrec = lower;
  s.upper = upper;
  s.range = true;
  s.id_out = request_id;
  s.pass1 = pass1;
  s.pass2 = pass2;
  s.no_profile = no_profile;
  s.notify = notify;
  return Request(s);
}

int CAgentSrv::iSetObjects(AGENTSRVCALLBACK callback, UINT message, const char* names, const char* values,
                           WORD count, const NETADDR* explicit_addr, const BYTE* instrec, WORD* request_id,
                           WORD pass1, WORD pass2, BOOL no_profile, HWND notify) {
  Submit s;
  s.callback = callback;
  s.message = message;
  s.names = names;
  // Null becomes the empty text, which gives each of the count objects an empty value.
  s.values = values ? values : "";
  s.count = count;
  s.explicit_addr = explicit_addr;
  s.type = VH_SET;
  s.instrec = instrec;
  s.id_out = request_id;
  s.pass1 = pass1;
  s.pass2 = pass2;
  s.no_profile = no_profile;
  s.notify = notify;
  return Request(s);
}

int CAgentSrv::Request(const Submit& s) {
  // Cleared before anything can fail, so a caller that sees an error also sees id 0.
  if (s.id_out) *s.id_out = 0;
  // 1. State and arguments.
  if (!m_hWnd || !::IsWindow(m_hWnd)) return AS_ERR;
  // One usable address is enough: the member address may be empty when the call brings its own.
  if (AddrEmpty(m_addr) && (!s.explicit_addr || bIsAddrEmpty(s.explicit_addr))) return AS_ERR;
  if (!m_dwMibAccess) return AS_ERR;
  if (!s.callback && !s.message) return AS_ERR;
  if (!s.names) return AS_ERR;

  // 2. A copy of the names (the caller's text may live in a block that moves).
  const std::size_t len = std::strlen(s.names);
  HGLOBAL hnames = hAllocMem(CVM_PRIVATE, static_cast<DWORD>(len + 1), __FILE__, __LINE__);
  if (!hnames) return AS_ERR;
  char* names = static_cast<char*>(lpLockMem(hnames, __FILE__, __LINE__));
  if (!names) {
    vFreeMem(hnames, __FILE__, __LINE__);
    return AS_ERR;
  }
  std::memcpy(names, s.names, len + 1);
  auto free_names = [&] {
    vUnlockMem(hnames, __FILE__, __LINE__);
    vFreeMem(hnames, __FILE__, __LINE__);
  };

  // 3. The agent's profile.
  if (!s.no_profile && (m_dwProfileId1 == 0 || m_dwProfileId2 == 0 || m_dwAgentId == 0)) {
    // This may dispatch messages of the hidden window for up to 61 s, so replies and their
    // callbacks can run in the middle of this request. It looks up the member address, not the
    // explicit one; with an empty member address it returns AS_ERR, so such a request needs
    // no_profile or three ids already assigned.
    const int r = iIdentifyAgent();
    if (r != 0) {
      free_names();
      return r;
    }
  }

  // 4. The MIB request.
  HGLOBAL req;
  // MIB access is locked for the build alone and not during the identification above, which can
  // take long. The names copy is no longer needed once the request is built.
  vLockMibAccess(m_dwMibAccess, 0);
  int r = iBuildMibRequest(m_dwMibAccess, s.no_profile ? 0 : m_dwAgentId, names, 0, s.count, &req);
  vUnlockMibAccess(m_dwMibAccess);
  free_names();
  if (r != 0) return r;

  // 5. A pending entry and its id.
  const WORD id = AddPending(s.notify, s.type, s.callback, s.message);
  if (id == 0) {
    vFreeMibRequest(req);
    return AS_ERR;
  }
  if (s.id_out) *s.id_out = id;
  // A request refused from here on frees its entry at once: the requester
  // never hears of the id, and a later request can never meet it.
  auto refuse = [&](int code) {
    FreePending(id);
    if (s.id_out) *s.id_out = 0;
    return code;
  };

  // 6. Instance lists.
  HGLOBAL inst_lo, inst_hi;
  // Null handles are skipped and both are reset, so it can be called whether none, one or both
  // lists were made.
  auto free_instances = [&] {
    if (inst_lo) vFreeMem(inst_lo, __FILE__, __LINE__);
    if (inst_hi) vFreeMem(inst_hi, __FILE__, __LINE__);
    inst_lo = inst_hi = HGLOBAL{};
  };
  if (s.instrec && iMakeInstance(req, -1, s.instrec, &inst_lo) != 0) {
    vFreeMibRequest(req);
    free_instances();
    return refuse(AS_ERR);
  }
  if (s.range && s.upper && iMakeInstance(req, -1, s.upper, &inst_hi) != 0) {
    vFreeMibRequest(req);
    free_instances();
    return refuse(AS_ERR);
  }

  // 7. Destination, community, time-out.
  const bool set = s.type == VH_SET;
  NETADDR dest;
  char community[80];
  WORD timeout = m_wTimeout;
  // The member communities belong to the member address and are not used for an explicit one.
  // There the community comes from the database, which also replaces the time-out, but only with a
  // nonzero value: a stored 0 keeps m_wTimeout. Sets ask for the write community, other requests
  // for the read community.
  if (s.explicit_addr && !bIsAddrEmpty(s.explicit_addr)) {
    vAssignAddr(&dest, s.explicit_addr);
    char db_comm[PL_COMMUNITY_SIZE];
    WORD db_timeout = 0;
    if (iGetCommunity(&dest, set ? PL_WRITE : PL_READ, db_comm, &db_timeout) == PL_OK) {
      CopyText80(community, db_comm);
      if (db_timeout) timeout = db_timeout;
    } else {
      // Not in the database: the suite's default community, the member time-out.
      char def[PL_COMMUNITY_SIZE] = "";
      bGetDefaultCommunity(set ? PL_WRITE : PL_READ, def, static_cast<int>(sizeof def));
      CopyText80(community, def);
    }
  } else {
    vAssignAddr(&dest, &m_addr);
    CopyText80(community, set ? m_szWriteComm : m_szReadComm);
  }

  // 8. Description and block.
  VHSTATUS st;
  HGLOBAL desc = hBuildVarDesc(&st, req, -1, s.type, 0);
  if (!desc) {
    vFreeMibRequest(req);
    free_instances();
    return refuse(AS_BUILDFAILED);
  }
  // Until this succeeds the description has to be freed separately. Afterwards the later error
  // paths free only the block. The MIB request is finished with in both cases.
  HGLOBAL block = hBuildXltrReq(&st, req, desc, inst_lo, 0, m_hWnd, s.pass1, s.pass2, 0, &dest, community, timeout);
  vFreeMibRequest(req);
  if (!block) {
    vFreeMem(desc, __FILE__, __LINE__);
    free_instances();
    return refuse(AS_BUILDFAILED);
  }

  // 9. Bounds of a range; values of a set.
  if (s.range) {
    // The upper bound goes in the low word and the lower bound in the high word: upper 0x0012 and
    // lower 0x0034 give 0x00340012. Swapping them would turn the range round.
    r = iSetInstanceRange(block, MAKELONG(inst_hi.raw(), inst_lo.raw()));
    if (r != 0) {
      vFreeXltrReq(block);
      free_instances();
      return refuse(r);
    }
  }
  if (set) {
    const char* p = s.values;
    // There is one line per object, in the order of the names. "5\n\n7" with a count of 3 sets
    // "5", an empty value and "7". When the text runs out p becomes null and the remaining objects
    // get empty values; lines beyond the count are ignored.
    for (WORD i = 0; i < s.count; ++i) {
      const char* end = p ? std::strchr(p, '\n') : nullptr;
      const std::size_t n = p ? (end ? static_cast<std::size_t>(end - p) : std::strlen(p)) : 0;
      // A value line holds at most 255 characters; a longer one is refused
      // rather than cut into a different value.
      if (n > kMaxValueLine) {
        vFreeXltrReq(block);
        free_instances();
        return refuse(AS_ERR);
      }
      std::string line(p ? p : "", n);
      r = iSetValueText(block, i, line.c_str(), static_cast<WORD>(line.size()), nullptr);
      if (r != 0) {
        vFreeXltrReq(block);
        free_instances();
        return refuse(r);
      }
      p = end ? end + 1 : nullptr;
    }
  }

  // 10. The instance lists are copied into the block.
  free_instances();

  // 11. Submit.
  r = SubmitBlock(block, id);
  if (r != 0) {
    vFreeXltrReq(block);
    return refuse(AS_ERR);
  }
  return 0;
}

// Stamps the block with the reply window and the id that Deliver will look up, so the pending
// entry must exist before this is called. On failure the block is not freed: that is left to the
// caller.
int CAgentSrv::SubmitBlock(HGLOBAL block, WORD id) {
  if (!block || !m_hWnd || !::IsWindow(m_hWnd)) return AS_ERR;
  BYTE* b = static_cast<BYTE*>(GlobalLock(block));
  if (!b) return AS_ERR;
  if (GlobalSize(block) < xltrreq::kShortHeader) {
    GlobalUnlock(block);
    return AS_ERR;
  }
  le::put(b, xltrreq::hwndReply, m_hWnd.raw());
  le::put(b, xltrreq::wTag, id);
  // The block is unlocked before it is handed over, as the translator gets the handle and not the
  // pointer.
  GlobalUnlock(block);
  return iXltrSubmit(block) == 0 ? 0 : AS_ERR;
}

// Sends a block that is already built under a new id, with no identification or building. It takes
// the block over: each failure below frees it, so the caller must not use the handle again
// whatever the result.
int CAgentSrv::iContinueRequest(AGENTSRVCALLBACK callback, UINT message, HGLOBAL block, WORD* request_id,
                                WORD request_type, HWND notify) {
  if (request_id) *request_id = 0;
  if (!block) return AS_ERR;
  if (!m_hWnd || !::IsWindow(m_hWnd) || (!callback && !message)) {
    vFreeXltrReq(block);
    return AS_ERR;
  }
  const WORD id = AddPending(notify, request_type, callback, message);
  if (id == 0) {
    vFreeXltrReq(block);
    return AS_ERR;
  }
  if (SubmitBlock(block, id) != 0) {
    FreePending(id);
    vFreeXltrReq(block);
    return AS_ERR;
  }
  // The id is given out only when the submit has succeeded, so there is nothing to take back on
  // the error paths.
  if (request_id) *request_id = id;
  return 0;
}

// ---- Replies ---------------------------------------------------------------------------

WORD CAgentSrv::ReplyCode(BYTE status, BYTE err_index) {
  // The error index counts only when the status is 0: status 0 with index 3 gives 105. Otherwise
  // the status goes in the high byte and the code in the low byte, so a status s without a code of
  // its own gives s * 256 + 108. The codes are below 256, so the sum cannot spill into the status.
  if (status == 0) return err_index == 0 ? AS_RC_OK : AS_RC_SNMPERR;
  const WORD high = static_cast<WORD>(status << 8);
  if (status == xltrstatus::kNoResponse) return static_cast<WORD>(high + AS_RC_TIMEOUT);
  if (status == xltrstatus::kNoSuchName) return static_cast<WORD>(high + AS_RC_NOSUCHOBJ);
  return static_cast<WORD>(high + AS_RC_FAILED);
}

LRESULT CAgentSrv::OnXltrReply(WPARAM, LPARAM lParam) {
  // The block's 16-bit handle is in the low word of lParam; wParam is not used.
  const HGLOBAL block{LOWORD(static_cast<std::uintmax_t>(lParam))};
  if (block) Deliver(block);
  return 0;
}

void CAgentSrv::Deliver(HGLOBAL block) {
  using namespace pendingreq;
  if (!m_hPending) return;
  BYTE* b = static_cast<BYTE*>(GlobalLock(block));
  if (!b) return;
  if (GlobalSize(block) < xltrreq::kShortHeader) {
    GlobalUnlock(block);
    return;
  }
  // Ends a reply that goes no further. The order matters: the lock is given up before the block is
  // freed.
  auto drop = [&] {
    GlobalUnlock(block);
    vFreeXltrReq(block);
  };
  const WORD tag = static_cast<WORD>(le::get(b, xltrreq::wTag));
  // A tag of 0 would match a free entry in the search below, so it is dropped first.
  if (tag == 0) return drop();

  WORD id = 0, message = 0;
  DWORD cb_token = 0;
  HWND notify;
  bool found = false;
  if (BYTE* t = static_cast<BYTE*>(lpLockMem(m_hPending, __FILE__, __LINE__))) {
    for (WORD i = 0; i < m_wPendingCap; ++i) {
      BYTE* e = t + i * kSize;
      if (le::get(e, wId) != tag) continue;
      found = true;
      id = tag;
      cb_token = le::get(e, dwCallback);
      message = static_cast<WORD>(le::get(e, wMessage));
      notify = HWND{static_cast<WORD>(le::get(e, hwndNotify))};
      if (!cb_token && !message) break;  // no route: the entry stays as it is
      // The entry is released before the requester hears of the reply. A callback may then start a
      // new request, which can reuse this entry or move the whole table; that is why the route was
      // copied to locals and the table is unlocked before delivery. A second reply with the same
      // tag finds nothing and is dropped.
      le::put(e, wId, 0);
      le::put(e, wType, 0);
      le::put(e, dwCallback, 0);
      break;
    }
    vUnlockMem(m_hPending, __FILE__, __LINE__);
  }
  if (!found || (!cb_token && !message)) return drop();

  const WORD code = ReplyCode(static_cast<BYTE>(le::get(b, xltrreq::bStatus)),
                              static_cast<BYTE>(le::get(b, xltrreq::bErrIndex)));
  if (le::get(b, xltrreq::hVarDesc) == 0) return drop();

  if (message) {
    // The receiver gets the handle, so the lock must go before the post, and with it the duty to
    // free the block; only a failed post leaves that here. Without a notify window the message
    // goes to the hidden window's parent. Id 7 and block 0x0123 arrive as lParam 0x01230007.
    GlobalUnlock(block);
    HWND to = notify ? notify : ::GetParent(m_hWnd);
    if (!::PostMessage(to, message, code, MAKELPARAM(id, block.raw()))) vFreeXltrReq(block);
    return;
  }
  // The block stays locked while the callback runs and is freed right after it, so a callback that
  // wants to keep data must copy it.
  if (AGENTSRVCALLBACK cb = CallbackOf(cb_token)) cb(id, code, b);
  drop();
}

// ---- Identification ----------------------------------------------------------------------

int CAgentSrv::iIdentifyAgent() {
  if (!m_hWnd || !::IsWindow(m_hWnd) || AddrEmpty(m_addr) || !m_dwMibAccess) return AS_ERR;

  HGLOBAL hreq = hAllocMem(CVM_SHARE, profilereq::kSize, __FILE__, __LINE__);
  if (!hreq) return AS_NOMEM;
  if (BYTE* p = static_cast<BYTE*>(lpLockMem(hreq, __FILE__, __LINE__))) {
    le::put(p, profilereq::hwndClient, m_hWnd.raw());
    le::put(p, profilereq::wVersion, 1);
    corvan::WriteAddr(p, profilereq::addr.offset, m_addr);
    std::memcpy(p + profilereq::qualifier.offset, m_qualifier, AGENTQUAL_SIZE);
    le::put(p, profilereq::wSelector, m_wSelector);
    le::put_text(p, profilereq::szCommunity, m_szReadComm);
    vUnlockMem(hreq, __FILE__, __LINE__);
  }

  char client[32];
  // The window handle keeps the client names of several objects apart: handle 300 gives
  // "AgentObj300".
  std::snprintf(client, sizeof client, "AgentObj%d", static_cast<int>(m_hWnd.raw()));
  HINSTANCE lib = LoadLibrary(kKelpieModule);
  // Values below HINSTANCE_ERROR are error codes, not a module, so there is no library to release
  // on this path.
  if (lib.raw() < HINSTANCE_ERROR) {
    vFreeMem(hreq, __FILE__, __LINE__);
    return AS_NOPROFILELIB;
  }
  auto* request = win::GetProc<RequestProfileInfoFn>(lib, "iRequestProfileInfo");
  auto* get = win::GetProc<GetProfileInfoFn>(lib, "iGetProfileInfo");
  auto release = [&] {
    vFreeMem(hreq, __FILE__, __LINE__);
    FreeLibrary(lib);
  };
  if (!request || !get) {
    release();
    return AS_NOPROFILELIB;
  }

  // The last answer of iGetProfileInfo; none yet (a lookup the library
  // refuses never gets one, and is no failure it reported).
  constexpr int kNoAnswer = 1;
  int last = kNoAnswer;
  HGLOBAL result;
  // Only a positive value names a running lookup that can be polled and cancelled. For any other
  // value the loop is skipped and result stays null.
  const int lookup = request(client, hreq);
  if (lookup > 0) {
    const DWORD start = GetTickCount();
    last = KP_PENDING;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // is 0x200, or 512 ms.
    while (last == KP_PENDING && static_cast<DWORD>(GetTickCount() - start) < kIdentifyLimitMs) {
      MSG msg;
      // Taking only this window's messages keeps the rest of the program from being re-entered
      // here, but a WM_XLTR_REPLY for an earlier request is delivered from this loop.
      while (PeekMessage(&msg, m_hWnd, 0, 0, PM_REMOVE)) {
        // The message has already been taken off the queue, so it is posted again for the window
        // to act on after the wait is given up. The lookup is cancelled while the library is still
        // loaded.
        if (msg.message == WM_CLOSE || msg.message == WM_DESTROY) {
          if (auto* cancel = win::GetProc<void(int)>(lib, "vCancelProfileInfo")) cancel(lookup);
          release();
          ::PostMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
          return AS_ABORTED;
        }
        DispatchMessage(&msg);
        // A dispatched message may have destroyed the window, and then there is no queue of its
        // own left to read.
        if (!::IsWindow(m_hWnd)) break;
      }
      result = HGLOBAL{};
      last = get(lookup, &result);
      // The answer comes through the loop's descriptors; the display goes
      // on meanwhile.
      if (last == KP_PENDING) win::WaitForWork(kIdentifyWaitMs);
    }
    // The time limit ran out. The lookup is cancelled, and the answer stays KP_PENDING, which ends
    // in AS_NOPROFILELIB below.
    if (last == KP_PENDING) {
      if (auto* cancel = win::GetProc<void(int)>(lib, "vCancelProfileInfo")) cancel(lookup);
    }
  }
  release();

  bool ids_found = false;
  if (result) {
    if (BYTE* r = static_cast<BYTE*>(lpLockMem(result, __FILE__, __LINE__))) {
      const std::size_t size = GlobalSize(result);
      // The count comes from the block itself, so it is read only if the block reaches the first
      // record, and each record must fit whole within the block size before it is used.
      const WORD count = size >= profileresult::kRecordsAt ? static_cast<WORD>(le::get(r, profileresult::wCount)) : 0;
      for (WORD i = 0; i < count; ++i) {
        const std::size_t at = profileresult::kRecordsAt + i * profileresult::kRecordSize;
        if (at + profileresult::kRecordSize > size) break;
        const BYTE* rec = r + at;
        const NETADDR a = corvan::ReadAddr(rec, profileresult::addr.offset);
        // The answer may hold records of other agents; address and qualifier must both match, and
        // the first match ends the search.
        if (!bIsAddrEqual(&a, &m_addr)) continue;
        if (std::memcmp(rec + profileresult::qualifier.offset, m_qualifier, AGENTQUAL_SIZE) != 0) continue;
        const DWORD id1 = le::get(rec, profileresult::dwProfileId1);
        const DWORD id2 = le::get(rec, profileresult::dwProfileId2);
        const DWORD id3 = le::get(rec, profileresult::dwAgentId);
        m_dwProfileId1 = id1;
        m_dwProfileId2 = id2;
        m_dwAgentId = id3;
        // The ids are stored even when one of them is zero, but only three nonzero ids count as
        // found.
        ids_found = id1 && id2 && id3;
        break;
      }
      vUnlockMem(result, __FILE__, __LINE__);
    }
    vFreeMem(result, __FILE__, __LINE__);
  }
  // An answer of 0 with a result block is enough for success, and so are three found ids under
  // another answer. A return of 0 therefore does not promise that the stored ids are nonzero.
  if ((last == 0 && result) || ids_found) return 0;
  if (last == KP_ABORTED || last == KP_FAILED) return AS_ABORTED;
  return AS_NOPROFILELIB;
}

int CAgentSrv::iGetAgentRecord(BYTE* out) {
  if (!out) return AS_ERR;
  // Only the agent id matters here, so the other two ids may be zero without starting an
  // identification. Its error codes are passed on unchanged, as is the result of iGetAgentProfile.
  if (m_dwAgentId == 0) {
    const int r = iIdentifyAgent();
    if (r != 0) return r;
  }
  vLockMibAccess(m_dwMibAccess, 0);
  const int r = iGetAgentProfile(m_dwMibAccess, m_dwAgentId, out);
  vUnlockMibAccess(m_dwMibAccess);
  return r;
}

int CAgentSrv::iCheckObject(const char* name) {
  if (m_dwAgentId == 0) {
    const int r = iIdentifyAgent();
    if (r != 0) return r;
  }
  vLockMibAccess(m_dwMibAccess, 0);
  const int r = iCheckProfileObject(m_dwMibAccess, m_dwAgentId, name);
  vUnlockMibAccess(m_dwMibAccess);
  // Any failure of the check becomes AS_NOTINPROFILE, whereas a failed identification keeps its
  // own code, so a caller can tell a missing object from an agent that could not be identified.
  return r == 0 ? 0 : AS_NOTINPROFILE;
}
