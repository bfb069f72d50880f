// CNodeSecureProcess: the read on timer 400 through GRDKAV, and the lists of
// its result.
#include "drelmax/nodesec.h"

#include "drelmax/msgbox.h"
#include "drelmax/resource.h"
#include "include/grdkav.h"
#include "include/tikksvc.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"

namespace {

constexpr const char* kFile = "nodesec";
constexpr WORD kShared = 0x2042;
constexpr DWORD kAccessSize = 4;

}  // namespace

BEGIN_MESSAGE_MAP(CNodeSecureProcess, CWnd)
ON_WM_CREATE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CNodeSecureProcess::CNodeSecureProcess(CWnd* parent) {
  CreateEx(0, nullptr, "NodeSec Process Window", 0, 5, 5, 5, 5, parent ? parent->m_hWnd : HWND{}, HMENU{}, nullptr);
}

// Each block is unlocked before it is freed, and the timer goes first so that no tick finds the
// worker half taken down. The access block is unlocked only when access_ is set, because OnCreate
// has already unlocked it when no object could be made.
CNodeSecureProcess::~CNodeSecureProcess() {
  if (m_hWnd) TIKKKILL(m_hWnd, NS_TIMER_ID);
  if (request_) vFreeMem(request_, kFile, __LINE__);
  request_ = {};
  if (result_) {
    // The two lists go with the result: nothing else frees them.
    if (!locked_) locked_ = static_cast<BYTE*>(lpLockMem(result_, kFile, __LINE__));
    if (locked_) {
      for (const le::Field f : {authdata::hEntries, authdata::hNodes}) {
        const HGLOBAL list{static_cast<WORD>(le::get(locked_, f))};
        if (list) vFreeMem(list, kFile, __LINE__);
        le::put(locked_, f, 0);
      }
      vUnlockMem(result_, kFile, __LINE__);
    }
    locked_ = nullptr;
    vFreeMem(result_, kFile, __LINE__);
    result_ = {};
  }
  if (access_block_) {
    if (access_) vUnlockMem(access_block_, kFile, __LINE__);
    vFreeMem(access_block_, kFile, __LINE__);
  }
  access_ = nullptr;
  access_block_ = {};
  if (m_hWnd) DestroyWindow();
}

// The access object lives inside its block, so the block stays locked for as long as access_ is
// set. Failing to make it does not fail the window: Start sees the null pointer and answers 0.
int CNodeSecureProcess::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  access_block_ = hAllocMem(kShared, kAccessSize, kFile, __LINE__);
  if (access_block_) {
    void* block = lpLockMem(access_block_, kFile, __LINE__);
    access_ = block ? lpInitAuthAccess(block) : nullptr;
    if (!access_ && block) vUnlockMem(access_block_, kFile, __LINE__);
  }
  return 0;
}

// Target and answer window are replaced even when a read is under way. Before the first tick the
// new target is the one that will be asked; once the request is sent, only the answer goes
// elsewhere.
void CNodeSecureProcess::Start(const NETADDR* target, HWND answer_window, UINT answer_message) {
  vClearAddr(&target_);
  vAssignAddr(&target_, target);
  answer_window_ = answer_window;
  answer_message_ = answer_message;
  if (state_ != NS_IDLE && state_ != NS_DONE) return;
  if (!access_) {
    // Without an access object there is nothing to ask: the read fails now.
    state_ = NS_IDLE;
    Answer(0);
    return;
  }
  if (TIKKSET(m_hWnd, NS_TIMER_ID, NS_TIMER_MS, nullptr) == 0) {
    // Without a tick the read would never be sent: the person is told and
    // the read ends failed, so the read cycle can go on.
    drelmax::ShowMessage(drelmax::IDS_NO_TIMER);
    state_ = NS_IDLE;
    Answer(0);
    return;
  }
  state_ = NS_SEND;
}

// Posted rather than sent, so the frame handles it only after Start or OnTimer has returned.
// StepReadCycle relies on this, since it sets its own step after calling Start.
void CNodeSecureProcess::Answer(WPARAM done) {
  if (answer_window_) ::PostMessage(answer_window_, answer_message_, done, 0);
}

// Sending and polling never share a tick, so the first poll comes one timer period after the
// request. The timer is stopped before the answer is posted, which keeps it to one answer per
// read.
void CNodeSecureProcess::OnTimer(UINT id) {
  if (id != NS_TIMER_ID || state_ == NS_IDLE || state_ == NS_DONE) return;
  if (state_ == NS_SEND) {
    SendRequest();
    state_ = NS_POLLING;
    return;
  }
  switch (PollRequest()) {
    case NS_READ_DONE:
      TIKKKILL(m_hWnd, NS_TIMER_ID);
      state_ = NS_DONE;
      Answer(1);
      break;
    case NS_READ_FAILED:
      TIKKKILL(m_hWnd, NS_TIMER_ID);
      state_ = NS_IDLE;
      Answer(0);
      break;
    default:
      break;
  }
}

// An older request block is freed first, so at most one is held. A negative id from the library
// means refusal, and the block is then freed at once.
int CNodeSecureProcess::SendRequest() {
  if (request_) vFreeMem(request_, kFile, __LINE__);
  request_ = hAllocMem(kShared, NS_REQUEST_SIZE, kFile, __LINE__);
  if (!request_) return NS_NO_MEMORY;
  request_id_ = access_ ? access_->iRequestAuthData(&target_, NS_READ_LIMIT, request_) : -1;
  if (request_id_ < 0) {
    vFreeMem(request_, kFile, __LINE__);
    request_ = {};
    return NS_REFUSED;
  }
  return NS_SENT;
}

// The request block must stay while the library reports the read as pending; after any other
// status it is freed. "Done" without a result counts as failed, and a result that comes with
// another status is freed here because nobody will take it.
int CNodeSecureProcess::PollRequest() {
  if (!access_) return NS_READ_FAILED;
  WORD status = 0;
  const HGLOBAL result = access_->hGetAuthData(request_id_, &status);
  if (status == GK_PENDING) return NS_READ_PENDING;
  if (request_) vFreeMem(request_, kFile, __LINE__);
  request_ = {};
  if (status != GK_DONE || !result) {
    if (result) grdkav::FreeResult(result);
    return NS_READ_FAILED;
  }
  LockResult(result);
  return NS_READ_DONE;
}

// From here the worker owns the result and keeps it locked, which is what ListAt depends on. An
// earlier, different result is unlocked and freed first.
int CNodeSecureProcess::LockResult(HGLOBAL result) {
  if (result_ && result_ != result) {
    if (locked_) vUnlockMem(result_, kFile, __LINE__);
    locked_ = nullptr;
    grdkav::FreeResult(result_);
  }
  result_ = result;
  locked_ = static_cast<BYTE*>(lpLockMem(result_, kFile, __LINE__));
  return 0;
}

// Status 10 says only that a result is there. The handle in it can still be 0, so callers test the
// handle as well. The list remains the worker's: callers lock it but must not free it.
HGLOBAL CNodeSecureProcess::ListAt(std::size_t offset, int* status) const {
  if (!locked_) {
    if (status) *status = NS_REFUSED;
    return {};
  }
  if (status) *status = NS_READ_DONE;
  return HGLOBAL{static_cast<WORD>(le::get(locked_, le::Field{offset, 2}))};
}

HGLOBAL CNodeSecureProcess::GetAuthEntryList(int* status) { return ListAt(authdata::hEntries.offset, status); }
HGLOBAL CNodeSecureProcess::GetAuthNodeList(int* status) { return ListAt(authdata::hNodes.offset, status); }
