// CAgentSrv, the agent server: the one gate through which the programs ask an
// SNMP agent for MIB objects by name, and the start and end of the translator.
//
// A window owns one CAgentSrv bound to one target (address, communities,
// time-out, the agent's three profile ids). A request names its objects as
// text; VARKEL and VARHOP build the request block, CAgentSrv stamps it with
// its hidden window and a 16-bit request id, keeps a pending entry saying
// where the reply goes, and submits the block to the translator. The reply
// comes back to the hidden window as WM_XLTR_REPLY and goes on to the
// requester as its own registered message (wParam = reply code, lParam =
// MAKELPARAM(request id, block)) or through its callback. Identification asks
// "KELPIE.DLL" and is the one place that waits (at most 61 s, dispatching
// only this object's window's messages). One thread only.
#pragma once

#include "include/corvan.h"
#include "include/kelpie.h"
#include "platform/afx/wnd.h"
#include "platform/win/le.h"
#include "platform/win/windef.h"

// ---- Reply codes (low byte; the translator status is the high byte) ----------

constexpr WORD AS_RC_OK = 0;
constexpr WORD AS_RC_SNMPERR = 105;
constexpr WORD AS_RC_TIMEOUT = 106;
constexpr WORD AS_RC_NOSUCHOBJ = 107;
constexpr WORD AS_RC_FAILED = 108;
// The status a reply that says it succeeded is delivered with when its block
// has no variable description (nothing in it can be read): a failure.
constexpr BYTE AS_STATUS_NODESC = 14;

// ---- Request results ----------------------------------------------------------

constexpr int AS_ERR = -1;             // bad state or arguments, no id, refused
constexpr int AS_NOMEM = 100;          // no memory for the identification request
constexpr int AS_NOPROFILELIB = 101;   // KELPIE.DLL missing or failed, or no answer in 61 s
constexpr int AS_BUILDFAILED = 103;    // the request block could not be built
constexpr int AS_NOTINPROFILE = 109;   // iCheckObject: the profile lacks the object
constexpr int AS_ABORTED = 110;        // identification aborted or reported failed

constexpr const char* kAgentSrvTitle = "Agent Object Message Handler";
constexpr DWORD kIdentifyLimitMs = 61000;
constexpr WORD kPendingGrowth = 100;
// The longest value line of a set request.
constexpr std::size_t kMaxValueLine = 255;

// A requester's callback: request id, reply code, the locked block (valid
// during the call only; CAgentSrv frees it afterwards).
using AGENTSRVCALLBACK = void (*)(WORD request_id, WORD reply_code, BYTE* block);

// PENDINGREQ: 12 bytes per entry of the pending table.
namespace pendingreq {
inline constexpr le::Field wId{0, 2};
inline constexpr le::Field wType{2, 2};
inline constexpr le::Field dwCallback{4, 4};  // a token of the callback (see agentsrv.cpp), 0 none
inline constexpr le::Field wMessage{8, 2};
inline constexpr le::Field hwndNotify{10, 2};
inline constexpr std::size_t kSize = 12;
static_assert(hwndNotify.end() == kSize);
}  // namespace pendingreq

// ---- Translator start and end ---------------------------------------------------

// Starts the translator with traps off and the default template library; the
// class name is `name` (as_given), "%s%x" of name and owner, or
// "DefXltrClass%x" of the owner when name is null. The window, or null.
HWND hCreateXltr(HINSTANCE instance, HWND owner, const char* name, BOOL as_given);
int iDestroyXltr();

// ---- CAgentSrv ------------------------------------------------------------------

class CAgentSrv : public CWnd {
  DECLARE_DYNAMIC(CAgentSrv)

 public:
  explicit CAgentSrv(HWND parent);
  ~CAgentSrv() override;

  void vAssignNewTarget(const NETADDR* addr, const char* read_community, const char* write_community, WORD timeout,
                        DWORD profile_id1, DWORD profile_id2, DWORD agent_id, WORD selector, const BYTE* qualifier);
  void vGetTarget(NETADDR* addr, char* read_community, char* write_community, WORD* timeout) const;
  void vGetProfileIds(DWORD* id1, DWORD* id2, DWORD* agent_id) const;

  int iIdentifyAgent();
  int iGetAgentRecord(BYTE* out);
  virtual int iCheckObject(const char* name);

  int iRequestObjects(AGENTSRVCALLBACK callback, UINT message, const char* names, WORD count,
                      const NETADDR* explicit_addr, WORD request_type, const BYTE* instrec, WORD* request_id,
                      WORD pass1, WORD pass2, BOOL no_profile, HWND notify);
  int iRequestObjectRange(AGENTSRVCALLBACK callback, UINT message, const char* names, WORD count,
                          const NETADDR* explicit_addr, WORD request_type, const BYTE* lower, const BYTE* upper,
                          WORD* request_id, WORD pass1, WORD pass2, BOOL no_profile, HWND notify);
  int iSetObjects(AGENTSRVCALLBACK callback, UINT message, const char* names, const char* values, WORD count,
                  const NETADDR* explicit_addr, const BYTE* instrec, WORD* request_id, WORD pass1, WORD pass2,
                  BOOL no_profile, HWND notify);
  int iContinueRequest(AGENTSRVCALLBACK callback, UINT message, HGLOBAL block, WORD* request_id, WORD request_type,
                       HWND notify);

  // For tests: the pending table's capacity, the id the next request gets,
  // and how many entries are in use.
  WORD PendingCapacity() const { return m_wPendingCap; }
  WORD NextRequestId() const { return m_wNextId; }
  void SetNextRequestId(WORD id) { m_wNextId = id ? id : 1; }
  int PendingInUse() const;
  DWORD MibAccessHandle() const { return m_dwMibAccess; }

  // The reply code of a returned block's status and error index.
  static WORD ReplyCode(BYTE status, BYTE err_index);

 protected:
  afx_msg LRESULT OnXltrReply(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  struct Submit;
  int Request(const Submit& s);
  WORD AddPending(HWND notify, WORD type, AGENTSRVCALLBACK callback, UINT message);
  void FreePending(WORD id);
  int SubmitBlock(HGLOBAL block, WORD id);
  void Deliver(HGLOBAL block);

  DWORD m_dwMibAccess = 0;
  DWORD m_dwProfileId1 = 0;
  DWORD m_dwProfileId2 = 0;
  DWORD m_dwAgentId = 0;
  HGLOBAL m_hPending;
  WORD m_wPendingCap = 0;
  WORD m_wNextId = 1;
  NETADDR m_addr{};
  WORD m_wSelector = 0;
  char m_szReadComm[80]{};
  char m_szWriteComm[80]{};
  WORD m_wTimeout = 0;
  BYTE m_qualifier[AGENTQUAL_SIZE]{};
};
