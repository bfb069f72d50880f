// CMainFrame's commands and the "KELSECURE " messages of its wizards and
// dialogs: Wizard Add, Add Entry, Modify, Delete, Undelete, the views and
// the pop-up tables, the enable rule of the Config commands, and the
// handlers that pull a finished entry (and its nodes) from the window that
// made it and put it into the tables and the security list. The windows
// themselves come from MakeSecWindow (secwnds.h).
//
// An entry comes in as a new one (state 1: refused with message 3170 when
// its location has an entry already) or as a change of one added or
// modified before (state 2 or 4): that record is found by its location,
// which is unique among the records not removed, and takes the block's
// values but keeps its own marks, states, list row, node links and request
// id, so an entry not yet on the agent still goes out as a creation.
#include <cstring>

#include "drelmax/cmdres.h"
#include "drelmax/devcfg.h"
#include "drelmax/iniprof.h"
#include "drelmax/mainfrm.h"
#include "drelmax/msgbox.h"
#include "drelmax/resource.h"
#include "drelmax/seclist.h"
#include "drelmax/secwnds.h"
#include "include/corvan.h"
#include "include/flomen.h"
#include "platform/afx/app.h"
#include "platform/afx/cmdui.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

namespace {

// Opens the frame's windows and moves what they produce into the tables and the list. The frame
// holds at most one wizard, one dialog and one status view; opening a wizard or dialog sets
// m_bReady to 0, and its done message deletes the window and sets it back to 1. When a window
// announces an entry, the handler takes its blocks, copies the entry out, and then adds a record
// or updates the one at that location. A block once taken belongs to the frame, so the handlers
// free it on each way out.
constexpr UINT kFileId = drelmax::IDS_INI_FILE;
constexpr int kMade = 0;
constexpr int kNothingToDo = 2;
constexpr int kRefused = 15;
constexpr std::size_t kTextBlock = 256;
// The windows fill arrays of these two sizes without being passed a length, so both must cover the
// longest text written.
constexpr std::size_t kSegmentText = 41;
constexpr std::size_t kAccessEnum = 26;
constexpr const char kSelectSingle[] = "Select a single item, then try Modify again";
constexpr const char kFile[] = "maincmd.cpp";

WORD Word(const BYTE* r, le::Field f) { return static_cast<WORD>(le::get(r, f)); }

// Writes one number to the mark, the state and the saved copy of each, so all four agree until one
// is set alone.
void SetMarks(BYTE* e, WORD value) {
  for (le::Field f : {secentry::nEditMark, secentry::nEntryState, secentry::nSavedEditMark, secentry::nSavedEntryState})
    le::put(e, f, value);
}

// A tracked 256-byte block of texts, each ended by a zero byte and the
// list by an empty text.
HGLOBAL TextBlock(std::initializer_list<const char*> texts) {
  const HGLOBAL h = hAllocMem(CVM_PRIVATE, kTextBlock, kFile, __LINE__);
  if (!h) return h;
  win::GlobalLockGuard g(h);
  std::size_t at = 0;
  for (const char* t : texts) {
    const std::size_t n = std::strlen(t) + 1;
    // A failed lock or a text that does not fit ends the list early. The >= keeps at least one
    // byte free after the last text for the list's end: "Allowed" and "Not Allowed" take 8 + 12 =
    // 20 bytes, so that end is at offset 20.
    if (!g || at + n >= kTextBlock) break;
    std::memcpy(g.data() + at, t, n);
    at += n;
  }
  return h;
}

void Free(HGLOBAL h) {
  if (h) vFreeMem(h, kFile, __LINE__);
}

// The 165-byte entry of a block, copied out; false when the block cannot
// be read for a whole record.
bool ReadEntryBlock(HGLOBAL h, BYTE* out) {
  if (!h) return false;
  win::GlobalLockGuard g(h);
  // A block shorter than one record is refused, or the copy would read past its end.
  if (!g || g.size() < secentry::kSize) return false;
  std::memcpy(out, g.data(), secentry::kSize);
  return true;
}

}  // namespace

// ---- Enable rules --------------------------------------------------------------------

void CMainFrame::OnUpdateConfigCommand(CCmdUI* ui) { ui->Enable(m_bReady == 1); }
void CMainFrame::OnUpdateCopy(CCmdUI* ui) { ui->Enable(FALSE); }

// ---- Helpers ----------------------------------------------------------------------------

void CMainFrame::NewEntryTemplate(BYTE* entry) {
  // Zeroing leaves slot and port at 0 and the node links empty; the marks go in afterwards.
  std::memset(entry, 0, secentry::kSize);
  SetMarks(entry, SE_STATE_NEW);
}

// The request borrows the frame's objects; target points at the member itself, not at a copy.
void CMainFrame::FillWindowRequest(SecWindowRequest& r) {
  r.frame = this;
  r.target = &m_addrTarget;
  r.devcfg = m_pDevCfg;
  r.profile = m_pProfile;
  r.agent = m_pAgentSrv;
  r.option_table = m_hOptionTable;
}

// The list gets the data pointers and counts as they are now, so this is repeated after a change
// to the tables and before rows are added or refreshed.
void CMainFrame::GiveTablesToList() {
  if (!m_pSecureList) return;
  const SecTable& e = m_tables.entries();
  const SecTable& n = m_tables.nodes();
  m_pSecureList->SetTables(e.data, e.count, n.data, n.count);
}

// The pointers are cleared so that a late message from one of these windows finds null, and its
// handler does nothing more.
void CMainFrame::DeleteWindows() {
  delete m_pWizard;
  delete m_pConfigDialog;
  delete m_pStatusView;
  m_pWizard = nullptr;
  m_pConfigDialog = nullptr;
  m_pStatusView = nullptr;
}

// Takes over nodes and frees it on each path. Returns the list row, -1 when the location is taken
// or the entry cannot be appended, and 0 when there is no list.
LONG CMainFrame::AddEntryFromBlock(const BYTE* entry, HGLOBAL nodes, WORD segment_type, WORD segment,
                                   const char* segment_text, const char* access_enum) {
  const WORD slot = Word(entry, secentry::nSlot), port = Word(entry, secentry::nPort);
  if (IsLocationDefined(slot, port)) {
    Free(nodes);
    drelmax::ShowMessage(drelmax::IDS_ENTRY_DEFINED);
    return -1;
  }
  AppendNodeBlock(nodes, access_enum, slot, port, segment_type, segment, segment_text);
  Free(nodes);
  const int index = AppendEntry(entry);
  if (index < 0) return -1;
  LONG row = 0;
  if (m_pSecureList) {
    GiveTablesToList();
    m_pSecureList->AddEntryRow(&row, static_cast<WORD>(index));
  }
  return row;
}

// Returns the index of the changed record, or -1 when no live record has this slot and port.
int CMainFrame::UpdateEntryFromBlock(const BYTE* entry) {
  const WORD slot = Word(entry, secentry::nSlot), port = Word(entry, secentry::nPort);
  const SecTable& t = m_tables.entries();
  for (int i = 0; i < t.count; ++i) {
    BYTE* r = m_tables.Entry(i);
    // Removed records were blanked and so have slot 0 and port 0; without the state test they
    // would match an entry for the whole device.
    if (Word(r, secentry::nEntryState) == SE_STATE_REMOVED || Word(r, secentry::nSlot) != slot ||
        Word(r, secentry::nPort) != port)
      continue;
    BYTE kept[secentry::kSize];
    // The whole record is overwritten and the fields the frame manages are put back from this
    // copy. A new field that belongs to the table, not to the window, has to join the list below.
    std::memcpy(kept, r, sizeof kept);
    std::memcpy(r, entry, secentry::kSize);
    for (le::Field f : {secentry::nNumberOfNodes, secentry::nFirstNodeIndex, secentry::nLastNodeIndex,
                        secentry::nEditMark, secentry::nEntryState, secentry::nSavedEditMark,
                        secentry::nSavedEntryState, secentry::nListRow, secentry::nRequestId})
      le::put(r, f, le::get(kept, f));
    if (m_pSecureList) {
      GiveTablesToList();
      m_pSecureList->RefreshEntry(static_cast<WORD>(i));
    }
    return i;
  }
  return -1;
}

// ---- Commands -------------------------------------------------------------------------

void CMainFrame::OnWizardAdd() {
  const int hardware = CIniProfile().GetInt(kFileId, m_szProfileSection, "HardwareSupport", 1);
  const WORD host_slot = m_pDevCfg ? m_pDevCfg->NextHostSecureSlot(0) : 0;
  // With hardware support set to 0, or no slot able to do host security, there is no choice to
  // offer and the node access wizard starts directly.
  if (hardware == 0 || host_slot == 0) {
    StartNodeAccessWizard();
    return;
  }
  switch (RunWizardSelect(this)) {
    case SW_CHOICE_NODE_ACCESS: StartNodeAccessWizard(); break;
    case SW_CHOICE_HOST_SECURE: StartHostSecureWizard(); break;
    default: break;  // Cancel, or no dialog to ask with
  }
}

// Returns 0 when the wizard was made, 2 when one is already open and 15 when it could not be made.
int CMainFrame::StartNodeAccessWizard() {
  if (m_pWizard) return kNothingToDo;
  SecWindowRequest r;
  FillWindowRequest(r);
  r.kind = m_nSecureType == 2 ? SecWindowKind::kQ4NodeAccessWizard : SecWindowKind::kNodeAccessWizard;
  NewEntryTemplate(m_wizardEntry);
  // Points at a member of the frame, which outlives this call, unlike the local request.
  r.entry = m_wizardEntry;
  r.access_texts = TextBlock({"Allowed", "Not Allowed"});
  r.action_texts = TextBlock({"None", "Partition the port", "Send a trap", "Partition the port and send a trap"});
  // Both text blocks are needed; if either allocation failed, no window is tried and the one that
  // succeeded is freed below. Once a window is made, the blocks are no longer the frame's to free.
  if (r.access_texts && r.action_texts) m_pWizard = MakeSecWindow(r);
  if (!m_pWizard) {
    // Nothing was made: the blocks are still the frame's.
    Free(r.access_texts);
    Free(r.action_texts);
    return kRefused;
  }
  m_bReady = 0;
  return kMade;
}

int CMainFrame::StartHostSecureWizard() {
  if (m_pWizard) return kNothingToDo;
  BYTE params[SW_HOST_PARAMS_SIZE] = {};
  // These offsets are the hostparams fields: intrusion control on at 4, eavesdrop protection off
  // at 6 and learn mode 2, one-shot, at 8.
  le::wr16(params, 4, 1);
  le::wr16(params, 6, 0);
  le::wr16(params, 8, 2);
  SecWindowRequest r;
  FillWindowRequest(r);
  r.kind = SecWindowKind::kHostSecureWizard;
  NewEntryTemplate(m_wizardEntry);
  r.entry = m_wizardEntry;
  // A local array, valid only during this call; CHostSecureWizard::SetParams copies the record.
  r.host_params = params;
  m_pWizard = MakeSecWindow(r);
  if (!m_pWizard) return kRefused;
  m_bReady = 0;
  return kMade;
}

void CMainFrame::OnAddEntry() {
  if (m_pConfigDialog) return;
  SecWindowRequest r;
  FillWindowRequest(r);
  r.kind = m_nSecureType == 2 ? SecWindowKind::kQ4CfgDialog : SecWindowKind::kCfgDialog;
  NewEntryTemplate(m_dialogEntry);
  r.entry = m_dialogEntry;
  // Mode 1 opens the dialog for adding; OnModify passes 3.
  r.mode = 1;
  m_pConfigDialog = MakeSecWindow(r);
  if (m_pConfigDialog) m_bReady = 0;
}

void CMainFrame::OnModify() {
  if (m_pConfigDialog) return;
  WORD index = 0;
  BYTE* record = nullptr;
  // The index is checked against the table as well, so a row that no longer has a record is
  // treated as no selection.
  if (m_pSecureList && m_pSecureList->GetSelectedEntry(&index) == 0 && index < m_tables.entries().count)
    record = m_tables.Entry(index);
  if (!record) {
    ::MessageBox(m_hWnd, kSelectSingle, "", MB_OK);
    return;
  }
  // The dialog works on a copy in state 2; the record is marked modified
  // once the dialog is there, or stays new when it is not yet on the agent.
  std::memcpy(m_dialogEntry, record, secentry::kSize);
  SetMarks(m_dialogEntry, SE_STATE_MODIFIED);
  SecWindowRequest r;
  FillWindowRequest(r);
  r.kind = m_nSecureType == 2 ? SecWindowKind::kQ4CfgDialog : SecWindowKind::kCfgDialog;
  r.entry = m_dialogEntry;
  r.mode = 3;
  int node = 0;
  // The first node found at the entry's slot supplies the segment shown; with none, the request's
  // own defaults stay.
  if (FindNodeBySlot(Word(record, secentry::nSlot), &node) == 0) {
    const BYTE* n = m_tables.Node(node);
    r.segment_type = Word(n, nodeentry::nSegmentType);
    r.segment = Word(n, nodeentry::nSegment);
  }
  m_pConfigDialog = MakeSecWindow(r);
  // Leaving here keeps the table record untouched, since its marks change only below.
  if (!m_pConfigDialog) return;
  SetMarks(record, Word(record, secentry::nEditMark) == SE_MARK_ADDED ? SE_STATE_NEW : SE_STATE_MODIFIED);
  if (m_pSecureList) m_pSecureList->RefreshEntry(index);
  m_bReady = 0;
}

void CMainFrame::OnDelete() {
  // 1 deletes the selection and 0, in OnUndelete, brings it back; the list does the work on the
  // records.
  if (m_pSecureList) m_pSecureList->DeleteOrUndelete(1);
}

void CMainFrame::OnUndelete() {
  if (m_pSecureList) m_pSecureList->DeleteOrUndelete(0);
}

void CMainFrame::OnSecurityStatusView() {
  if (m_pStatusView) {
    // The frame holds one: it comes to the top.
    if (CWnd* w = m_pStatusView->Window(); w && ::IsWindow(w->GetSafeHwnd())) ::BringWindowToTop(w->GetSafeHwnd());
    return;
  }
  SecWindowRequest r;
  FillWindowRequest(r);
  r.kind = SecWindowKind::kStatusView;
  // m_bReady is not changed, so the Config commands stay usable while this view is open.
  m_pStatusView = MakeSecWindow(r);
}

void CMainFrame::OnShowProfile() { OpenPopupView(drelmax::IDS_POPUP_PROFILE, -1); }
void CMainFrame::OnShowStatus() { OpenPopupView(drelmax::IDS_POPUP_STATUS, 0); }

int CMainFrame::OpenPopupView(UINT name_id, int value) {
  BYTE record[popupview::kSize] = {};
  le::put(record, popupview::hwndFrame, m_hWnd.raw());
  corvan::WriteAddr(record, popupview::addr.offset, m_addrTarget);
  char name[popupview::szName.size] = {};
  LoadString(AfxGetResourceHandle(), name_id, name, sizeof name);
  le::put_text(record, popupview::szName, name);
  le::put(record, popupview::w135, 1);
  le::put(record, popupview::w149, 2);
  le::put(record, popupview::w153, 3);
  // The value is stored as a word, so the -1 from OnShowProfile becomes 65535.
  le::put(record, popupview::iValue, static_cast<WORD>(value));
  le::put(record, popupview::w263, 0);
  le::put(record, popupview::w265, 0);
  const HINSTANCE flomen = LoadLibrary(kFlomenModule);
  // LoadLibrary reports failure as a number below HINSTANCE_ERROR, not only as null, and then
  // there is no library to free.
  if (flomen.raw() < HINSTANCE_ERROR) return kRefused;
  auto* open = win::GetProcOrdinal<OpenPopupViewFn>(flomen, FLOMEN_ORD_OPENPOPUPVIEW);
  if (open) open(record);
  FreeLibrary(flomen);
  // A library without this ordinal is released like any other, and the call counts as refused.
  return open ? 0 : kRefused;
}

// ---- Messages of the wizards and the dialog -------------------------------------------

LRESULT CMainFrame::OnWizardEntryChange(WPARAM, LPARAM) {
  if (!m_pWizard) return 0;
  const HGLOBAL block = m_pWizard->TakeEntryBlock();
  WORD segment_type = 0, segment = 0;
  char segment_text[kSegmentText] = {}, access_enum[kAccessEnum] = {};
  // Taken before the entry is checked, so that an unreadable entry does not leave the node block
  // behind in the wizard.
  const HGLOBAL nodes = m_pWizard->TakeNodeInfo(&segment_type, &segment, segment_text, access_enum);
  BYTE entry[secentry::kSize];
  const bool readable = ReadEntryBlock(block, entry);
  Free(block);
  if (!readable) {
    Free(nodes);
    return 0;
  }
  const WORD state = Word(entry, secentry::nEntryState);
  // A change to a location that already has a record adds the nodes and updates that record in
  // place. A change to a location without one is turned into a new entry and goes on to
  // AddEntryFromBlock.
  if (state == SE_STATE_MODIFIED || state == SE_STATE_WIZARD) {
    const WORD slot = Word(entry, secentry::nSlot), port = Word(entry, secentry::nPort);
    if (IsLocationDefined(slot, port)) {
      AppendNodeBlock(nodes, access_enum, slot, port, segment_type, segment, segment_text);
      Free(nodes);
      UpdateEntryFromBlock(entry);
      return 0;
    }
    SetMarks(entry, SE_STATE_NEW);
  } else if (state != SE_STATE_NEW) {
    Free(nodes);
    return 0;
  }
  const LONG row = AddEntryFromBlock(entry, nodes, segment_type, segment, segment_text, access_enum);
  if (row >= 0 && m_pWizard) m_pWizard->SetListRow(row);
  return 0;
}

LRESULT CMainFrame::OnHostEntryChange(WPARAM, LPARAM) {
  if (!m_pWizard) return 0;
  const HGLOBAL block = m_pWizard->GetEntryBlock();
  BYTE entry[secentry::kSize];
  const bool readable = ReadEntryBlock(block, entry);
  Free(block);
  if (!readable) return 0;
  const WORD state = Word(entry, secentry::nEntryState);
  if (state == SE_STATE_NEW) {
    const WORD slot = Word(entry, secentry::nSlot), port = Word(entry, secentry::nPort);
    if (IsLocationDefined(slot, port)) {
      drelmax::ShowMessage(drelmax::IDS_ENTRY_DEFINED);
      return 0;
    }
    // A 0 stands for all: slot 0 is expanded over the slots, while slot 3 with port 0 is expanded
    // over the ports of slot 3.
    if (slot == 0 || port == 0) {
      if (slot == 0) ExpandToSlots(entry);
      else ExpandToPorts(entry);
      if (m_pSecureList) {
        GiveTablesToList();
        // An expansion can add many records, so the lists are cleared and refilled instead of
        // getting one row. The tables are handed over first, because FillEntries works from them.
        if (m_pNodeList) m_pNodeList->RemoveAllRows();
        m_pSecureList->RemoveAllRows();
        m_pSecureList->FillEntries();
      }
      return 0;
    }
    const int index = AppendEntry(entry);
    if (index >= 0 && m_pSecureList) {
      GiveTablesToList();
      LONG row = 0;
      m_pSecureList->AddEntryRow(&row, static_cast<WORD>(index));
    }
  } else if (state == SE_STATE_MODIFIED || state == SE_STATE_WIZARD) {
    WORD index = 0;
    if (m_pSecureList && m_pSecureList->GetSelectedEntry(&index) == 0) {
      GiveTablesToList();
      m_pSecureList->RefreshEntry(index);
    }
  }
  return 0;
}

LRESULT CMainFrame::OnWizardDone(WPARAM, LPARAM) {
  // A repeated done message finds null and changes nothing, m_bReady included.
  if (!m_pWizard) return 0;
  delete m_pWizard;
  m_pWizard = nullptr;
  m_bReady = 1;
  return 0;
}

LRESULT CMainFrame::OnCfgDlgEntryChange(WPARAM, LPARAM) {
  if (!m_pConfigDialog) return 0;
  const HGLOBAL block = m_pConfigDialog->GetEntryBlock();
  // Without an entry block the node block is not asked for and stays with the dialog.
  if (!block) return 0;
  WORD segment_type = 0, segment = 0;
  char segment_text[kSegmentText] = {}, access_enum[kAccessEnum] = {};
  const HGLOBAL nodes = m_pConfigDialog->GetNodeBlock(&segment_type, &segment, segment_text, access_enum);
  BYTE entry[secentry::kSize];
  const bool readable = ReadEntryBlock(block, entry);
  Free(block);
  if (!readable) {
    Free(nodes);
    return 0;
  }
  const WORD state = Word(entry, secentry::nEntryState);
  const WORD slot = Word(entry, secentry::nSlot), port = Word(entry, secentry::nPort);
  if (state == SE_STATE_MODIFIED || state == SE_STATE_WIZARD) {
    if (IsLocationDefined(slot, port)) {
      AppendNodeBlock(nodes, access_enum, slot, port, segment_type, segment, segment_text);
      Free(nodes);
      UpdateEntryFromBlock(entry);
      return 0;
    }
    SetMarks(entry, SE_STATE_NEW);
  } else if (state != SE_STATE_NEW) {
    Free(nodes);
    return 0;
  }
  // AddEntryFromBlock is about to refuse this entry with a message; the dialog is put back to the
  // new state first, so a corrected location comes in as a new entry again.
  if (IsLocationDefined(slot, port)) m_pConfigDialog->SetEntryState(SE_STATE_NEW);
  const LONG row = AddEntryFromBlock(entry, nodes, segment_type, segment, segment_text, access_enum);
  if (row >= 0 && m_pConfigDialog) m_pConfigDialog->SetListRow(row);
  return 0;
}

LRESULT CMainFrame::OnCfgDlgDone(WPARAM, LPARAM) {
  if (!m_pConfigDialog) return 0;
  delete m_pConfigDialog;
  m_pConfigDialog = nullptr;
  m_bReady = 1;
  return 0;
}

LRESULT CMainFrame::OnStatusClose(WPARAM, LPARAM) {
  // Deleting null does nothing, so no test is needed here, and m_bReady is left alone because
  // opening the view did not change it.
  delete m_pStatusView;
  m_pStatusView = nullptr;
  return 0;
}
