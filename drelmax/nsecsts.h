// CSecurityStatusTable: the q7 agent's current port security status, read
// with one bounded walk of its status table through the main frame's agent
// server and shown row by row in a grid on the status view's spreadsheet
// control: location, the MAC the port holds now, the status and the secure
// type its current settings amount to. A walk whose rows area is full (58)
// is continued and each pass's rows appended; the first row of a continued
// pass repeats the last row of the one before and is shown again. The
// reply message is the atom of "KELSECURE STATUS REPLY". The table only
// uses the agent server, option table, profile and worker it is given (the
// frame owns them). One thread only.
#pragma once

#include <string>

#include "drelmax/spreadvw.h"
#include "include/corvan.h"
#include "platform/afx/wnd.h"

class CAgentSrv;
class CDevCfgProcess;
class CQ7SecureProfile;

// The reply message (an atom) and the registered name that stays unused.
extern const UINT WM_KS_STATUS_REPLY;
extern const UINT WM_QMTX_Q7_SECURITY_STATUS;

constexpr int SS_LOCATION_SIZE = 80;

class CSecurityStatusTable : public CWnd {
 public:
  CSecurityStatusTable() = default;
  ~CSecurityStatusTable() override;

  // Keeps the values, makes the hidden window under the parent, sets up
  // the grid (mode 5 for selector 101, else 3) and sends the request.
  virtual void Start(CWnd* parent, CAgentSrv* server, CVBControl* control, const NETADDR* target, int selector,
                     UINT file_id, UINT layout_id, HGLOBAL option_table, CQ7SecureProfile* profile,
                     CDevCfgProcess* worker);
  // The walk: its request id, 0 when none went out.
  virtual WORD SendStatusRequest();
  // A walk over the whole table. -1.
  virtual int SetWalkBounds(BYTE* lower, BYTE* upper);

  // The row text of one status row of a locked reply; false when the row
  // does not decode.
  bool DecodeStatusRow(const BYTE* reply, const BYTE* desc, WORD row, std::string* text);

  CSpreadGrid& Grid() { return m_grid; }
  WORD RequestId() const { return m_nRequestId; }

 protected:
  afx_msg LRESULT OnStatusReply(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  CSpreadGrid m_grid;
  WORD m_nRequestId = 0;
  NETADDR m_target{};
  CAgentSrv* m_pAgentSrv = nullptr;
  HGLOBAL m_hOptionTable{};
  CQ7SecureProfile* m_pProfile = nullptr;
  CDevCfgProcess* m_pDevCfg = nullptr;
};
