// CNodeSecureProcess, the node security worker: a hidden window that reads
// the target agent's security entries and node lists through the node
// security access library (GRDKAV) and tells the main frame when the data is
// there.
//
// Start arms timer 400 (300 ms, the suite's timer service); the first tick
// sends the request, each later one polls it until the library reports it
// done (state 4, answer wParam 1) or failed (state 1, answer 0); the answer
// message is posted to the answer window with lParam 0, once per read. A
// Start while a read is under way only redirects its answer. A worker that
// could not make its access object, or gets no timer (KT007), answers 0 at
// once. The worker owns the result block and its two lists until it is
// destroyed. One thread only.
#pragma once

#include "include/corvan.h"
#include "platform/afx/wnd.h"
#include "platform/win/windef.h"

class CAuthDataAccess;

constexpr UINT NS_TIMER_ID = 400;
constexpr UINT NS_TIMER_MS = 300;
constexpr WORD NS_READ_LIMIT = 30;  // seconds the library may take for a read
constexpr DWORD NS_REQUEST_SIZE = 185;

// Worker states.
constexpr WORD NS_IDLE = 1;
constexpr WORD NS_SEND = 2;
constexpr WORD NS_POLLING = 3;
constexpr WORD NS_DONE = 4;

// Results of SendRequest, PollRequest and the list getters' status.
constexpr int NS_SENT = 0;
constexpr int NS_NO_MEMORY = 14;
constexpr int NS_REFUSED = 15;
constexpr int NS_READ_DONE = 10;
constexpr int NS_READ_PENDING = 11;
constexpr int NS_READ_FAILED = 1;

class CNodeSecureProcess : public CWnd {
 public:
  // Makes the hidden window ("NodeSec Process Window", owned by the parent).
  explicit CNodeSecureProcess(CWnd* parent);
  ~CNodeSecureProcess() override;

  virtual void Start(const NETADDR* target, HWND answer_window, UINT answer_message);
  // The list handle of the locked result and status 10; 0 and status 15
  // before a read has succeeded.
  virtual HGLOBAL GetAuthEntryList(int* status);
  virtual HGLOBAL GetAuthNodeList(int* status);
  virtual int PollRequest();
  virtual int SendRequest();
  virtual int LockResult(HGLOBAL result);

  WORD State() const { return state_; }
  const CAuthDataAccess* Access() const { return access_; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnTimer(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  void Answer(WPARAM done);
  HGLOBAL ListAt(std::size_t offset, int* status) const;

  CAuthDataAccess* access_ = nullptr;
  HGLOBAL access_block_{};
  HGLOBAL result_{};
  NETADDR target_{};
  int request_id_ = 0;
  UINT answer_message_ = 0;
  HWND answer_window_{};
  WORD state_ = NS_IDLE;
  HGLOBAL request_{};
  BYTE* locked_ = nullptr;
};
