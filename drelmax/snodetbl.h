// CShowNodeTable: the nodes a hub agent has seen on its ports, offered where
// a person enters MAC addresses (the Add/Modify dialog, the wizards' MAC
// pages) so that addresses are picked instead of typed. A hidden window
// with its own CAgentSrv walks the agent's show-nodes table (q7 or q4),
// names slots and ports through LEXBANK and shows one row per node in a
// CSpreadGrid on the owner's spreadsheet control; the owner then takes the
// selected rows as SHOWNODEREC records.
//
// The first read after CreateTable goes straight to the show nodes with the
// option table of the last configuration read; a new target ("validate")
// runs the chain chassis type, encode factor (q7 only), show nodes, each
// reply submitting the next request. A reply whose request id is not the
// one in flight is only freed, so a chain that a new target replaced never
// mixes its rows in. The first row of a continued walk repeats the last row
// of the pass before: it is dropped. One thread only.
#pragma once

#include "drelmax/spreadvw.h"
#include "include/corvan.h"
#include "platform/afx/wnd.h"
#include "platform/win/le.h"

class CAgentSrv;

// SHOWNODEREC: one node, in the record block and in GetSelectedNodes' block.
namespace shownode {
inline constexpr le::Field nIfIndex{0, 2};
inline constexpr le::Field nSlot{2, 2};
inline constexpr le::Field nPort{4, 2};
inline constexpr le::Field szMACAddr{6, 39};
inline constexpr std::size_t kSize = 45;
static_assert(szMACAddr.end() == kSize);
}  // namespace shownode

// Read states.
constexpr WORD SN_STATE_BOX_TYPE = 0;
constexpr WORD SN_STATE_ENCODE_FACTOR = 1;
constexpr WORD SN_STATE_SHOW_NODES = 2;
// Agent kinds.
constexpr WORD SN_KIND_Q7 = 0;
constexpr WORD SN_KIND_Q4 = 1;
// The selection code that makes a multiple-selection grid.
constexpr int SN_SELECT_MULTI = 101;
constexpr WORD SN_TIMEOUT = 10000;
constexpr DWORD SN_BOUNDS_SIZE = 1024;

// The reply messages, registered before the application starts.
extern const UINT WM_Q7_SHOW_NODE_REPLY, WM_Q4_SHOW_NODE_REPLY, WM_Q7_ENCODE_FACTOR_REPLY, WM_Q7_BOX_TYPE_REPLY,
    WM_Q4_BOX_TYPE_REPLY;

class CShowNodeTable : public CWnd {
  DECLARE_DYNCREATE(CShowNodeTable)

 public:
  CShowNodeTable();
  // Frees the bounds block, the agent server, the records and the option
  // table; destroys the window.
  ~CShowNodeTable() override;

  // The owner's control and target; selection code 101: multiple selection.
  // FALSE when the window could not be made.
  virtual BOOL CreateTable(CWnd* owner, CVBControl* control, const NETADDR* target, int selection, UINT file_id,
                           UINT section_id);
  // Submits the request of the read state: its id, 0 when none went out.
  virtual WORD RequestNext();
  // A new tracked block of count + 1 records of the selected rows, the last
  // zero; 0 with count 0 when nothing is selected, 0 after KT003 when
  // memory runs out. The caller frees it.
  virtual HGLOBAL GetSelectedNodes(WORD* count);
  // Points the agent server at the address and identifies it: 0, or 1
  // after KT002 / KT012 (the stored target and its rows stay).
  virtual int SetTarget(const NETADDR* addr);
  // No records, no rows.
  virtual void ResetRows();
  // The bounds of a walk over the whole table (52 bytes each).
  virtual void InitRange(BYTE* lower, BYTE* upper);

  // The owners' "validate": 0 when the chain started.
  int Validate(const NETADDR* addr);
  void SetState(WORD state) { m_nState = state; }

  WORD State() const { return m_nState; }
  WORD AgentKind() const { return m_nAgentKind; }
  WORD RequestId() const { return m_nRequestId; }
  WORD RecordCount() const { return m_nRecords; }
  WORD OptionTableId() const { return m_nOptionId; }
  const BYTE* OptionDescriptor() const { return m_descriptor; }
  const NETADDR& Target() const { return m_target; }
  CSpreadGrid& Grid() { return m_grid; }
  // The record r (from 0) as decoded; false when there is none.
  bool Record(WORD r, BYTE* out) const;

 protected:
  afx_msg LRESULT OnShowNodeReply(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEncodeFactorReply(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnBoxTypeReply(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void Assign(const NETADDR* addr);
  void LoadOptions();
  // The block of a reply that is ours (request id in flight): locked, with
  // its locked description; false (the block freed) otherwise.
  bool Take(LPARAM lParam, HGLOBAL* block, BYTE** data, HGLOBAL* desc_handle, const BYTE** desc);
  void Release(HGLOBAL block, HGLOBAL desc_handle);
  // One row into a record and its text; false when it does not decode.
  bool DecodeShowNodeRow(const BYTE* reply, const BYTE* desc, WORD row, BYTE* record, char* text, int size);

  CSpreadGrid m_grid;
  WORD m_nState = SN_STATE_SHOW_NODES;
  WORD m_nOptionId = 1;
  BYTE m_descriptor[80] = {};
  NETADDR m_target{};
  WORD m_nAgentKind = SN_KIND_Q7;
  WORD m_nRequestId = 0;
  HGLOBAL m_hBounds{};
  CAgentSrv* m_pAgentSrv = nullptr;
  HGLOBAL m_hRecords{};
  WORD m_nRecords = 0;
  HGLOBAL m_hOptionTable{};
  // The last record of the pass before, to drop its repeat.
  BYTE m_last[shownode::kSize] = {};
  bool m_bContinued = false;
};
