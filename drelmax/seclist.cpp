// The security configuration and node access lists: row texts, the mark
// column, filling, the sort that keeps each row's record, Delete and
// Undelete; the document's node search and the empty view.
#include "drelmax/seclist.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drelmax/sectable.h"
#include "drelmax/viewres.h"
#include "platform/afx/app.h"
#include "platform/afx/msgbox.h"
#include "platform/win/host.h"
#include "platform/win/module.h"

namespace {

// The position that tells FindNextNode to begin at node 0 and not after an earlier hit.
constexpr WORD kFromStart = 0xFFFF;
// Row buffers have this size, and Format and Join cut a text at 511 characters to leave room for
// the closing NUL.
constexpr int kRowText = 512;
constexpr short kKeyUp = 0x26;
constexpr short kKeyDown = 0x28;
constexpr UINT kCaption = 57344;

std::string Load(UINT id) {
  // The buffer starts zeroed, so an id without a string gives an empty text.
  char text[256] = {};
  LoadString(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

WORD W(const BYTE* r, le::Field f) { return static_cast<WORD>(le::get(r, f)); }
std::string T(const BYTE* r, le::Field f) { return std::string(le::get_text(r, f)); }

// A format of tab-separated "%s" fields filled with the texts.
int Format(UINT format_id, const std::vector<std::string>& fields, char* out) {
  std::string f = Load(format_id);
  std::string text;
  std::size_t i = 0, at = 0;
  for (std::size_t p; (p = f.find("%s", at)) != std::string::npos; at = p + 2) {
    text += f.substr(at, p - at);
    // Placeholders are filled from left to right. One without a field left becomes empty, and
    // fields beyond the last placeholder are dropped.
    if (i < fields.size()) text += fields[i++];
  }
  text += f.substr(at);
  if (text.size() >= kRowText) text.resize(kRowText - 1);
  std::memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

// The same as tab-joined fields, for the rows without a format string.
int Join(const std::vector<std::string>& fields, char* out) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "\t" : "") + fields[i];
  if (text.size() >= kRowText) text.resize(kRowText - 1);
  std::memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

// Whether p is the start of a record of the table.
bool InTable(const BYTE* table, WORD count, std::size_t size, const BYTE* p) {
  if (!table || !p || p < table) return false;
  const std::size_t off = static_cast<std::size_t>(p - table);
  // The offset has to fall on a record boundary below the count. With 154-byte nodes, offset 308
  // is node 2 and needs a count of 3 or more, while offset 300 is refused.
  return off % size == 0 && off / size < count;
}

}  // namespace

// The tests run by precedence: deleted, applied and failed hide the edit mark, and an added record
// that was modified later still shows as added. The pointer leads to one static string that the
// next call overwrites, so callers copy the text at once.
const char* MarkText(WORD state, WORD edit_mark, bool entry) {
  static std::string text;
  UINT id = drelmax::IDS_MARK_NONE;
  if (state == SE_STATE_DELETE)
    id = drelmax::IDS_MARK_DELETED;
  else if (state == SE_STATE_APPLIED)
    id = drelmax::IDS_MARK_APPLIED;
  else if (state == SE_STATE_FAILED)
    id = drelmax::IDS_MARK_FAILED;
  else if (edit_mark == SE_MARK_ADDED)
    id = drelmax::IDS_MARK_ADDED;
  else if (state == SE_STATE_MODIFIED)
    id = drelmax::IDS_MARK_MODIFIED;
  else if (entry && edit_mark == SE_MARK_DELETE_SENT)
    id = drelmax::IDS_MARK_DELETED;
  text = Load(id);
  return text.c_str();
}

// ---- CSecureDoc, CSecureView ------------------------------------------------------

IMPLEMENT_DYNCREATE(CSecureDoc, CDocument)

BOOL CSecureDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

// Looks for the next node after *position that applies to the slot and port. On a hit it returns
// 0, moves *position to the node and copies the node when out is given; otherwise it returns 1 and
// leaves *position alone, so a caller can loop by passing the same variable again.
int CSecureDoc::FindNextNode(const BYTE* nodes, WORD count, WORD* position, WORD slot, WORD port, BYTE* out) {
  if (!nodes || !position) return 1;
  const WORD from = *position == kFromStart ? 0 : static_cast<WORD>(*position + 1);
  for (WORD i = from; i < count; ++i) {
    const BYTE* n = nodes + static_cast<std::size_t>(i) * nodeentry::kSize;
    const WORD s = W(n, nodeentry::nSlot), p = W(n, nodeentry::nPort);
    // A node applies to its exact place, to a whole slot when its port is 0, or everywhere when
    // both are 0. For slot 2, port 3 the nodes (2,3), (2,0) and (0,0) match, but (0,3) does not.
    // MarkNodesOfEntry repeats this test and has to stay in step with it.
    if ((s == slot && p == port) || (s == slot && p == 0) || (s == 0 && p == 0)) {
      if (out) std::memcpy(out, n, nodeentry::kSize);
      *position = i;
      return 0;
    }
  }
  return 1;
}

IMPLEMENT_DYNCREATE(CSecureView, CView)

void CSecureView::OnDraw(CDC*) {}

// ---- CNodeList --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CNodeList, CFormView)
IMPLEMENT_DYNCREATE(CQ4NodeList, CFormView)

CNodeList::CNodeList() {
  // The general title stands until FillNodes puts the location of an entry into it.
  const std::string t = Load(drelmax::IDS_NODE_TITLE);
  std::snprintf(m_szCaption, sizeof m_szCaption, "%s", t.c_str());
}

void CNodeList::GetTitle(CString& title) { title = m_szCaption; }

int CNodeList::AddRow(const char* text, LONG* row) {
  // Painting is off while the base class adds the row, and comes back on afterwards.
  m_Sheet.ReDraw().SetNum(0);
  const int r = CSpreadFormView::AddRow(text, row);
  m_Sheet.ReDraw().SetNum(1);
  return r;
}

// Appends a row for each node that applies to the location and is not removed. Rows already there
// stay, so ShowNodesOf clears the list first. The table is not copied: the pointer and count are
// kept for the checks in FormatNodeRow and must stay valid while the list is used.
int CNodeList::FillNodes(const BYTE* nodes, WORD count, const char* location, WORD slot, WORD port) {
  if (count != 0 && !nodes) return SL_INVALID;
  m_pNodes = nodes;
  m_nNodes = count;
  std::string caption = Load(drelmax::IDS_NODE_TITLE_OF);
  const std::size_t at = caption.find("%s");
  if (at != std::string::npos) caption.replace(at, 2, location ? location : "");
  std::snprintf(m_szCaption, sizeof m_szCaption, "%s", caption.c_str());
  if (m_hWnd) Invalidate();
  // The search uses nothing of the document but its code, so a temporary one serves when the view
  // has no CSecureDoc.
  CSecureDoc local;
  CSecureDoc* doc = dynamic_cast<CSecureDoc*>(GetDocument());
  if (!doc) doc = &local;
  BYTE node[nodeentry::kSize];
  for (WORD pos = kFromStart; doc->FindNextNode(nodes, count, &pos, slot, port, node) == 0;) {
    if (W(node, nodeentry::nEntryState) == SE_STATE_REMOVED) continue;
    char text[kRowText];
    // The row is formatted from the table's own record and not from the copy in node, because
    // FormatNodeRow refuses a pointer outside the table.
    FormatNodeRow(nodes + static_cast<std::size_t>(pos) * nodeentry::kSize, text);
    LONG row = 0;
    AddRow(text, &row);
    // The row carries the node's table index, which MarkSelectedNodes later reads to find the
    // record.
    SetRowData(row, pos);
  }
  return SL_OK;
}

int CNodeList::FormatNodeRow(const BYTE* node, char* out) {
  out[0] = 0;
  if (!InTable(m_pNodes, m_nNodes, nodeentry::kSize, node)) return 0;
  // A node with neither an address nor an access type gives an empty text and length 0.
  if (T(node, nodeentry::szMACAddr).empty() && T(node, nodeentry::szAccessType).empty()) return 0;
  return Format(drelmax::IDS_NODE_ROW,
                {MarkText(W(node, nodeentry::nEntryState), W(node, nodeentry::nEditMark), false),
                 T(node, nodeentry::szMACAddr), T(node, nodeentry::szSegString), T(node, nodeentry::szAccessType),
                 T(node, nodeentry::szHostName)},
                out);
}

int CQ4NodeList::FormatNodeRow(const BYTE* node, char* out) {
  out[0] = 0;
  if (!InTable(m_pNodes, m_nNodes, nodeentry::kSize, node)) return 0;
  if (T(node, nodeentry::szMACAddr).empty() && T(node, nodeentry::szAccessType).empty()) return 0;
  // The q4 row has the mark, the address and the host name; segment and access type are left out.
  return Format(drelmax::IDS_Q4_NODE_ROW,
                {MarkText(W(node, nodeentry::nEntryState), W(node, nodeentry::nEditMark), false),
                 T(node, nodeentry::szMACAddr), T(node, nodeentry::szHostName)},
                out);
}

// Call it with 0 for the first selected row and then with the row it returned last; 0 or less ends
// the walk.
LONG CNodeList::GetNextSelected(LONG row) { return m_Sheet.GetMultiSelItem(row); }
LONG CNodeList::GetSelectedCount() { return m_Sheet.SelModeSelCount().GetNum(); }

int CNodeList::RefreshNodeRow(LONG row, const BYTE* node) {
  if (!InTable(m_pNodes, m_nNodes, nodeentry::kSize, node)) return SL_INVALID;
  char text[kRowText];
  FormatNodeRow(node, text);
  SetRowText(row, text);
  return SL_OK;
}

// ---- CSecureCfgList ----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSecureCfgList, CFormView)
IMPLEMENT_DYNCREATE(CQ4SecureCfgList, CFormView)

BEGIN_MESSAGE_MAP(CSecureCfgList, CSpreadFormView)
ON_WM_DESTROY()
ON_VBXEVENT(drelmax::SS_CLICK, drelmax::IDC_SPREAD, OnListClick)
ON_VBXEVENT(drelmax::SS_KEYDOWN, drelmax::IDC_SPREAD, OnListKeyDown)
ON_VBXEVENT(drelmax::SS_DBLCLICK, drelmax::IDC_SPREAD, OnListNothing)
ON_VBXEVENT(drelmax::SS_ENTERROW, drelmax::IDC_SPREAD, OnListNothing)
ON_VBXEVENT(drelmax::SS_SELCHANGE, drelmax::IDC_SPREAD, OnListNothing)
END_MESSAGE_MAP()

void CSecureCfgList::GetTitle(CString& title) { title = Load(drelmax::IDS_CFG_TITLE).c_str(); }

int CSecureCfgList::AddRow(const char* text, LONG* row) {
  m_Sheet.ReDraw().SetNum(0);
  const int r = CSpreadFormView::AddRow(text, row);
  m_Sheet.ReDraw().SetNum(1);
  return r;
}

// Keeps the pointers and counts without copying. Call it again whenever a table moves or its count
// changes, since EntryAt and NodeAt check indexes against these counts, and Delete and Undelete
// write straight into these records.
void CSecureCfgList::SetTables(BYTE* entries, WORD entry_count, BYTE* nodes, WORD node_count) {
  m_pEntries = entries;
  m_nEntries = entry_count;
  m_pNodes = nodes;
  m_nNodes = node_count;
}

void CSecureCfgList::SetNodeList(CNodeList* list) { m_pNodeList = list; }

BYTE* CSecureCfgList::EntryAt(WORD index) const {
  return m_pEntries && index < m_nEntries ? m_pEntries + static_cast<std::size_t>(index) * secentry::kSize : nullptr;
}
BYTE* CSecureCfgList::NodeAt(WORD index) const {
  return m_pNodes && index < m_nNodes ? m_pNodes + static_cast<std::size_t>(index) * nodeentry::kSize : nullptr;
}
bool CSecureCfgList::ValidEntry(const BYTE* entry) const {
  return InTable(m_pEntries, m_nEntries, secentry::kSize, entry);
}

// Adds to the rows already there and clears none. The node list is refilled with each entry added,
// so it ends up showing the nodes of the last one.
void CSecureCfgList::FillEntries() {
  for (WORD i = 0; i < m_nEntries; ++i) {
    LONG row = 0;
    AddEntryRow(&row, i);
  }
}

int CSecureCfgList::FormatEntryRow(const BYTE* entry, char* out) {
  out[0] = 0;
  if (!ValidEntry(entry)) return 1;
  return Join({MarkText(W(entry, secentry::nEntryState), W(entry, secentry::nEditMark), true),
               T(entry, secentry::szLocString), T(entry, secentry::szMACAddr), T(entry, secentry::szStatusMACAddr),
               T(entry, secentry::szSecureType)},
              out);
}

int CQ4SecureCfgList::FormatEntryRow(const BYTE* entry, char* out) {
  out[0] = 0;
  if (!ValidEntry(entry)) return 1;
  return Format(drelmax::IDS_Q4_ENTRY_ROW,
                {MarkText(W(entry, secentry::nEntryState), W(entry, secentry::nEditMark), true),
                 T(entry, secentry::szLocString), T(entry, secentry::szSecureType)},
                out);
}

void CSecureCfgList::ShowNodesOf(const BYTE* entry) {
  if (!m_pNodeList) return;
  // The rows go before the count is tested, so that an empty node table leaves no nodes of an
  // earlier entry on view.
  m_pNodeList->RemoveAllRows();
  if (m_nNodes == 0) return;
  const std::string location = T(entry, secentry::szLocString);
  m_pNodeList->FillNodes(m_pNodes, m_nNodes, location.c_str(), W(entry, secentry::nSlot),
                         W(entry, secentry::nPort));
}

void CSecureCfgList::AddEntryRow(LONG* row, WORD index) {
  if (row) *row = 0;
  BYTE* entry = EntryAt(index);
  // Removed entries stay in the table but get no row, so row numbers and table indexes can differ.
  if (!entry || W(entry, secentry::nEntryState) == SE_STATE_REMOVED) return;
  char text[kRowText];
  FormatEntryRow(entry, text);
  LONG r = 0;
  AddRow(text, &r);
  // Row and record point at each other: the entry stores its row for RefreshEntry, and the row
  // stores the entry's index for GetEntryOfRow. A change to one side needs the other changed too.
  le::put(entry, secentry::nListRow, static_cast<DWORD>(r));
  SetRowData(r, index);
  if (row) *row = r;
  ShowNodesOf(entry);
}

int CSecureCfgList::RefreshEntry(WORD index) {
  BYTE* entry = EntryAt(index);
  if (!entry) return SL_INVALID;
  char text[kRowText];
  FormatEntryRow(entry, text);
  // The row comes from the entry itself, so nListRow has to be current; OnListClick renews it
  // after a sort.
  const LONG row = W(entry, secentry::nListRow);
  SetRowText(row, text);
  SetRowData(row, index);
  ShowNodesOf(entry);
  return SL_OK;
}

// Returns 0 when exactly one row is selected and 1 for none or several; *index is set on success
// alone.
int CSecureCfgList::GetSelectedEntry(WORD* index) {
  if (m_Sheet.SelModeSelCount().GetNum() != 1) return 1;
  const LONG row = m_Sheet.GetMultiSelItem(0);
  if (row <= 0) return 1;
  if (index) *index = GetEntryOfRow(row);
  return 0;
}

WORD CSecureCfgList::GetEntryOfRow(LONG row) { return static_cast<WORD>(GetRowData(row)); }

void CSecureCfgList::OnSelectionChanged() {
  if (m_Sheet.SelModeSelCount().GetNum() != 1) return;
  const LONG row = m_Sheet.GetMultiSelItem(0);
  if (row <= 0) return;
  m_nSelectedRow = row;
  const BYTE* entry = EntryAt(GetEntryOfRow(row));
  if (entry) ShowNodesOf(entry);
}

// A nonzero d deletes and 0 undeletes. Delete marks the record and saves its earlier state,
// nothing is taken from the table, and Undelete puts back the saved pair: a modified node goes to
// deleted and returns to modified.
void CSecureCfgList::MarkNode(int d, BYTE* node) {
  if (d) {
    // A node marked already keeps the pair saved by its first Delete; a
    // node removed on the agent is no longer there to mark.
    const WORD state = W(node, nodeentry::nEntryState);
    if (state == SE_STATE_DELETE || state == SE_STATE_REMOVED) return;
    le::put(node, nodeentry::nSavedEditMark, W(node, nodeentry::nEditMark));
    le::put(node, nodeentry::nSavedEntryState, state);
    le::put(node, nodeentry::nEntryState, SE_STATE_DELETE);
  } else {
    // Without this test an Undelete would overwrite the marks of a node that was never deleted
    // with whatever the saved fields hold.
    if (W(node, nodeentry::nEntryState) != SE_STATE_DELETE) return;
    le::put(node, nodeentry::nEditMark, W(node, nodeentry::nSavedEditMark));
    le::put(node, nodeentry::nEntryState, W(node, nodeentry::nSavedEntryState));
  }
}

// Marks the nodes that the node list would show for this entry, including those kept for the whole
// slot or for all places. Deleting the entry at slot 2, port 3 therefore also marks a node at
// (2,0), which other ports of slot 2 show as well.
void CSecureCfgList::MarkNodesOfEntry(int d, const BYTE* entry) {
  const WORD slot = W(entry, secentry::nSlot), port = W(entry, secentry::nPort);
  for (WORD i = 0; i < m_nNodes; ++i) {
    BYTE* n = NodeAt(i);
    const WORD s = W(n, nodeentry::nSlot), p = W(n, nodeentry::nPort);
    if ((s == slot && p == port) || (s == slot && p == 0) || (s == 0 && p == 0)) MarkNode(d, n);
  }
}

void CSecureCfgList::MarkEntry(int d, BYTE* entry) {
  const WORD state = W(entry, secentry::nEntryState);
  if (d) {
    // A second Delete would save the deleted state over the earlier one, and Undelete could then
    // no longer restore it.
    if (state != SE_STATE_DELETE && state != SE_STATE_REMOVED) {
      le::put(entry, secentry::nSavedEditMark, W(entry, secentry::nEditMark));
      le::put(entry, secentry::nSavedEntryState, state);
      le::put(entry, secentry::nEntryState, SE_STATE_DELETE);
    }
  } else if (state == SE_STATE_DELETE) {
    le::put(entry, secentry::nEditMark, W(entry, secentry::nSavedEditMark));
    le::put(entry, secentry::nEntryState, W(entry, secentry::nSavedEntryState));
  }
  // The nodes are handled even when the entry's own state did not change; MarkNode decides for
  // each of them.
  MarkNodesOfEntry(d, entry);
}

int CSecureCfgList::MarkSelectedNodes(int d) {
  if (!m_pNodeList) return SL_OK;
  const LONG count = m_pNodeList->GetSelectedCount();
  LONG row = 0;
  for (LONG i = 0; i < count; ++i) {
    row = m_pNodeList->GetNextSelected(row);
    if (row <= 0) break;
    // The row data is the node's index in the table, set by FillNodes. An index outside the table
    // stops the loop with SL_INVALID.
    BYTE* node = NodeAt(static_cast<WORD>(m_pNodeList->GetRowData(row)));
    if (!node) return SL_INVALID;
    MarkNode(d, node);
  }
  return SL_OK;
}

// Handles both commands, with d as in MarkNode. Nothing changes before the person answers yes.
// Records are marked first, then their row texts are rewritten, and the node list is rebuilt last.
int CSecureCfgList::DeleteOrUndelete(int d) {
  const LONG n = m_Sheet.SelModeSelCount().GetNum();
  if (n <= 0) {
    AfxMessageBox(drelmax::IDS_SELECT_ENTRY);
    return SL_OK;
  }
  const UINT style = MB_YESNO | MB_ICONEXCLAMATION;
  const BYTE* last = nullptr;
  if (n == 1) {
    const LONG row = m_Sheet.GetMultiSelItem(0);
    BYTE* entry = EntryAt(GetEntryOfRow(row));
    if (!entry) return SL_INVALID;
    // With one entry selected, a selection in the node list decides the target: without one the
    // entry and its nodes are marked, with one just the chosen nodes, and the entry keeps its
    // state.
    if (!m_pNodeList || m_pNodeList->GetSelectedCount() <= 0) {
      if (drelmax::ShowMessage(this, d ? drelmax::IDS_ASK_DELETE_ENTRIES : drelmax::IDS_ASK_UNDELETE_ENTRIES, kCaption,
                               style) != IDYES)
        return SL_OK;
      MarkEntry(d, entry);
      char text[kRowText];
      FormatEntryRow(entry, text);
      SetRowText(row, text);
    } else {
      if (drelmax::ShowMessage(this, d ? drelmax::IDS_ASK_DELETE_NODES : drelmax::IDS_ASK_UNDELETE_NODES, kCaption,
                               style) != IDYES)
        return SL_OK;
      if (MarkSelectedNodes(d) != SL_OK) return SL_INVALID;
    }
    last = entry;
  } else {
    if (drelmax::ShowMessage(this, d ? drelmax::IDS_ASK_DELETE_ENTRIES : drelmax::IDS_ASK_UNDELETE_ENTRIES, kCaption,
                             style) != IDYES)
      return SL_OK;
    // The selected rows are gathered before the first one is marked, so the walk through the
    // selection is finished when the row texts begin to change.
    std::vector<LONG> rows;
    for (LONG after = 0, i = 0; i < n; ++i) {
      after = m_Sheet.GetMultiSelItem(after);
      if (after <= 0) break;
      rows.push_back(after);
    }
    for (const LONG row : rows) {
      BYTE* entry = EntryAt(GetEntryOfRow(row));
      if (!entry) return SL_INVALID;
      MarkEntry(d, entry);
      char text[kRowText];
      FormatEntryRow(entry, text);
      SetRowText(row, text);
      last = entry;
    }
  }
  // The node rows still show the old marks at this point. After several entries the list shows the
  // nodes of the last one.
  if (last && m_nNodes != 0) ShowNodesOf(last);
  return SL_OK;
}

void CSecureCfgList::OnDestroy() {
  CSpreadFormView::OnDestroy();
  RemoveAllRows();
}

void CSecureCfgList::OnListClick(UINT, int, CWnd*, void* params) {
  const LONG row = AfxEventParam<LONG>(params, 0);
  const LONG col = AfxEventParam<LONG>(params, 1);
  // A click on the corner cell, row 0 and column 0, neither sorts nor changes the node list.
  if (row == 0 && col == 0) return;
  if (row == m_nHeaderRow) {
    // The rows' values by their location (column 2), set again after the
    // sort; each entry learns its new row.
    std::vector<std::pair<std::string, LONG>> kept;
    // The pairs have to be read before the sort, while each location still stands beside its own
    // row data.
    const LONG rows = m_Sheet.DataRowCnt().GetNum();
    for (LONG r = 1; r <= rows; ++r) {
      kept.emplace_back(GetCellText(2, r), GetRowData(r));
    }
    SortByColumn(col);
    for (const auto& [loc, value] : kept) {
      const LONG r = FindRowByText(2, loc.c_str());
      if (r <= 0) continue;
      SetRowData(r, value);
      // Without the new row number RefreshEntry would write this entry's text over another entry's
      // row.
      if (BYTE* entry = EntryAt(static_cast<WORD>(value))) le::put(entry, secentry::nListRow, static_cast<DWORD>(r));
    }
  }
  // Runs after a sort too, so the node list follows whichever entry is selected now.
  OnSelectionChanged();
}

void CSecureCfgList::OnListKeyDown(UINT, int, CWnd*, void* params) {
  const short key = AfxEventParam<short>(params, 1);
  // The arrow keys can move the selection without a click, so the node list has to follow them as
  // well.
  if (key == kKeyUp || key == kKeyDown) OnSelectionChanged();
}

void CSecureCfgList::OnListNothing(UINT, int, CWnd*, void*) {}
