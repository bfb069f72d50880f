// The node access wizard.
#include "drelmax/enawiz.h"

#include <cstring>

#include "drelmax/devcfg.h"
#include "drelmax/msgbox.h"
#include "drelmax/resource.h"
#include "drelmax/secprof.h"
#include "drelmax/wizres.h"
#include "platform/afx/msgbox.h"
#include "platform/win/controls.h"
#include "platform/win/le.h"
#include "platform/win/wndpos.h"

using namespace drelmax;

namespace {
// Drives three pages by registered messages: on a page change the handler stores the page's
// answers in the working entry, moves, and fills the page now shown. An Add builds the node list,
// lets the profile pick the secure type and copies the entry into a global block, which the frame
// takes during a synchronous message. SetupPages and SetTargetAddress must come before
// SetTextLists, which uses the pages and the address. The wizard owns the text lists, and the
// built blocks until they are taken; worker, profile and option table are borrowed.
constexpr char kFile[] = "enawiz.cpp";
constexpr WORD kStateRefresh = 4;

// Clears the caller's handle as well, so a second call on the same member does nothing.
void FreeBlock(HGLOBAL& h) {
  if (h) vFreeMem(h, kFile, __LINE__);
  h = HGLOBAL{};
}

// The size counts the terminator: 41 keeps at most 40 characters. strncpy adds no terminator when
// the text fills the space, so the last byte is set by hand.
void CopyText(char* out, const char* text, std::size_t size) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}
}  // namespace

IMPLEMENT_DYNAMIC(CEnetNodeAccessWizard, CWizard)

BEGIN_MESSAGE_MAP(CEnetNodeAccessWizard, CWizard)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_REGISTERED_MESSAGE(WM_KS_ENAWIZ_NEW_ENTRY, OnNewEntry)
ON_REGISTERED_MESSAGE(WM_KS_ENAWIZ_PAGE_CHANGE, OnPageChange)
ON_REGISTERED_MESSAGE(WM_KS_PAGE_ENTRY_CHANGE, OnEntryChange)
ON_REGISTERED_MESSAGE(WM_KS_PAGE_ENTRY_DONE, OnEntryDone)
END_MESSAGE_MAP()

CEnetNodeAccessWizard::CEnetNodeAccessWizard(CWnd* frame) : CWizard(IDS_TITLE, frame, 0) {
  CString all;
  AfxLoadString(IDS_ALL, all);
  CopyText(m_szAll, all, sizeof m_szAll);
}

CEnetNodeAccessWizard::~CEnetNodeAccessWizard() {
  // The window goes first, while the pages it holds are still here.
  if (m_hWnd) DestroyWindow();
  FreeBlock(m_hAccessTypes);
  FreeBlock(m_hActions);
  FreeBlock(m_hEntryBlock);
  FreeBlock(m_hNodeBlock);
}

// SetupPages calls these makers, not the constructor, because a virtual call from a base
// constructor would not reach the q4 overrides.
std::unique_ptr<CLocationPage> CEnetNodeAccessWizard::MakeLocationPage() {
  return std::make_unique<CLocationPage>(IDD_WZ_LOCATION);
}
std::unique_ptr<CNodeMacPage> CEnetNodeAccessWizard::MakeMacPage() {
  return std::make_unique<CNodeMacPage>(IDD_WZ_NODEMAC);
}
std::unique_ptr<CLocationPage> CQ4EnetNodeAccessWizard::MakeLocationPage() {
  return std::make_unique<CQ4LocationPage>();
}
std::unique_ptr<CNodeMacPage> CQ4EnetNodeAccessWizard::MakeMacPage() { return std::make_unique<CQ4NodeMacPage>(); }

void CEnetNodeAccessWizard::SetupPages(CDevCfgProcess* worker, CQ7SecureProfile* profile, HGLOBAL option_table,
                                       const BYTE* entry_template) {
  m_pWorker = worker;
  m_pProfile = profile;
  m_hOptionTable = option_table;
  // Reads the full entry size, so the template must be at least that long.
  std::memcpy(m_entry, entry_template, sizeof m_entry);
  FreeBlock(m_hEntryBlock);
  FreeBlock(m_hNodeBlock);
  // The order of the AddPage calls fixes the indexes that OnPageChange and FillCurrentPage switch
  // on: 0 location, 1 action, 2 MAC.
  m_pLocation = MakeLocationPage();
  AddPage(m_pLocation.get());
  AddPage(&m_action);
  m_pMac = MakeMacPage();
  AddPage(m_pMac.get());
}

void CEnetNodeAccessWizard::SetTargetAddress(const NETADDR* addr) { m_addrTarget = *addr; }

void CEnetNodeAccessWizard::SetTextLists(HGLOBAL access_types, WORD access_word, HGLOBAL actions, WORD action_word) {
  m_hAccessTypes = access_types;
  m_wAccessWord = access_word;
  m_hActions = actions;
  m_wActionWord = action_word;
  m_pLocation->InitLocation(m_pWorker, m_szAll, 0, m_entry);
  m_pMac->SetTargetAddress(&m_addrTarget);
  CString title;
  AfxLoadString(IDS_NODE_WIZARD, title);
  char addr[32] = {};
  vAddrToText(&m_addrTarget, addr);
  m_strCaption = title + " - " + addr;
  if (m_hWnd) SetWindowText(m_strCaption);
}

int CEnetNodeAccessWizard::OnCreate(LPCREATESTRUCT cs) {
  if (CWizard::OnCreate(cs) == -1) return -1;
  RECT r;
  GetWindowRect(&r);
  // Size and place stay the same; SWP_FRAMECHANGED makes Windows work out the window's frame
  // again.
  SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return 0;
}

void CEnetNodeAccessWizard::OnClose() {
  // Every way out (Exit on a page, the window's own Close) tells the frame
  // once; the frame deletes the wizard.
  if (!m_bDoneSent && m_pParentWnd && ::IsWindow(m_pParentWnd->GetSafeHwnd())) {
    m_bDoneSent = TRUE;
    // Posted, not sent: the frame deletes the wizard on this message, which must not happen while
    // this handler is still running.
    m_pParentWnd->PostMessage(WM_KS_PAGE_ENTRY_DONE, 0, 0);
  }
  CWizard::OnClose();
}

LRESULT CEnetNodeAccessWizard::OnEntryDone(WPARAM, LPARAM) {
  // Goes through OnClose, so that the frame is told there and in no second place.
  PostMessage(WM_CLOSE, 0, 0);
  return 0;
}

void CEnetNodeAccessWizard::FreeNodeBlock() { FreeBlock(m_hNodeBlock); }

// TRUE when a list is already there or the page accepts the typed MAC; an existing list is kept as
// it is.
BOOL CEnetNodeAccessWizard::BuildNodes() {
  if (m_hNodeBlock) return TRUE;
  if (!m_pMac->TakeMac()) return FALSE;
  m_hNodeBlock = m_pMac->BuildNodeBlock();
  return TRUE;
}

LRESULT CEnetNodeAccessWizard::OnPageChange(WPARAM, LPARAM) {
  CWizardPage* page = GetActivePage();
  if (!page) return 0;
  // A signed page offset: -1 on page 2 leads back to page 1. The early returns below skip
  // Navigate, so a refused answer keeps the user on the page.
  const short navigation = page->GetNavigation();
  switch (GetActiveIndex()) {
    case 0: {
      WORD slot = 0, port = 0;
      if (!m_pLocation->GetLocation(&slot, &port)) return 0;
      le::put(m_entry, secentry::nSlot, slot);
      le::put(m_entry, secentry::nPort, port);
      char location[64] = {};
      if (m_pWorker) m_pWorker->GetLocationText(slot, port, location);
      // The location text is empty for slot 0 or without a worker; the "all" text then stands in.
      le::put_text(m_entry, secentry::szLocString, location[0] ? location : m_szAll);
      // The segment is kept beside the entry and reaches the frame through TakeNodeInfo.
      m_pLocation->GetSegment(m_szSegment, &m_nSegmentType, &m_nSegment);
      break;
    }
    case 2:
      if (!BuildNodes()) return 0;
      m_pMac->GetAccessEnum(m_szAccessEnum);
      break;
    default: break;
  }
  Navigate(navigation);
  FillCurrentPage();
  return 0;
}

void CEnetNodeAccessWizard::FillCurrentPage() {
  switch (GetActiveIndex()) {
    case 0: m_pLocation->InitLocation(m_pWorker, m_szAll, 0, m_entry); break;
    case 1:
      // The list is emptied first, or each visit would add the actions again. Every visit
      // therefore starts at the first action.
      if (const HWND combo = m_action.ActionCombo()) {
        ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
        if (m_pProfile) m_pProfile->FillActionList(combo, 1, 0, 0);
        ::SendMessage(combo, CB_SETCURSEL, 0, 0);
      }
      break;
    case 2: {
      // Locked only while the page fills its combo; without a list the page gets null.
      const void* list = m_hAccessTypes ? lpLockMem(m_hAccessTypes, kFile, __LINE__) : nullptr;
      m_pMac->FillAccessTypes(list, m_wAccessWord);
      if (list) vUnlockMem(m_hAccessTypes, kFile, __LINE__);
      break;
    }
    default: break;
  }
}

LRESULT CEnetNodeAccessWizard::OnEntryChange(WPARAM, LPARAM) {
  if (!BuildNodes()) return 0;  // the typed MAC was refused (KT004)
  m_pMac->GetAccessEnum(m_szAccessEnum);
  // The profile picks the secure type of the choices; the copy's type is
  // cleared first, so an entry never leaves with a previous entry's type.
  le::put(m_entry, secentry::nSecureTypeID, 0);
  le::put_text(m_entry, secentry::szSecureType, "");
  WORD record[7] = {0, 0, 1, 0, 0, 0, 0};
  CString name;
  WORD id = 0;
  if (m_pProfile) m_pProfile->MatchActionChoice(record, m_action.ActionCombo(), 1, name, &id);
  // The id stays 0 without a profile or a match, so 0 can never serve as a real type id here.
  // Dropping the node list makes the next Add read the MAC page afresh.
  if (id == 0) {
    ShowMessage(IDS_NO_MATCHING_MODE);
    FreeNodeBlock();
    return 0;
  }
  le::put(m_entry, secentry::nSecureTypeID, id);
  le::put_text(m_entry, secentry::szSecureType, static_cast<const char*>(name));
  FreeBlock(m_hEntryBlock);
  m_hEntryBlock = hAllocMem(CVM_PRIVATE, secentry::kSize, kFile, __LINE__);
  if (m_hEntryBlock) {
    if (void* p = lpLockMem(m_hEntryBlock, kFile, __LINE__)) {
      std::memcpy(p, m_entry, secentry::kSize);
      vUnlockMem(m_hEntryBlock, kFile, __LINE__);
    } else {
      // A block that could not be locked holds no entry, so the frame must find an empty handle
      // instead.
      FreeBlock(m_hEntryBlock);
    }
  }
  NotifyEntryChange();
  // What the frame did not take goes now.
  FreeBlock(m_hEntryBlock);
  FreeNodeBlock();
  return 0;
}

// SendMessage returns only after the frame has handled the message. OnEntryChange frees both
// blocks right afterwards, so a posted message would come too late.
void CEnetNodeAccessWizard::NotifyEntryChange() {
  if (m_pParentWnd && ::IsWindow(m_pParentWnd->GetSafeHwnd()))
    m_pParentWnd->SendMessage(WM_KS_PAGE_ENTRY_CHANGE, 0, 0);
}

// Ownership passes to the caller; the cleared member keeps OnEntryChange from freeing the block
// too.
HGLOBAL CEnetNodeAccessWizard::TakeEntryBlock() {
  const HGLOBAL h = m_hEntryBlock;
  m_hEntryBlock = HGLOBAL{};
  return h;
}

HGLOBAL CEnetNodeAccessWizard::TakeNodeInfo(WORD* segment_type, WORD* segment, char* segment_text,
                                            char* access_enum) {
  const HGLOBAL h = m_hNodeBlock;
  m_hNodeBlock = HGLOBAL{};
  // strncpy pads with zeros, so the caller's buffers are written in full even for short texts: 26
  // bytes here and 41 for the segment text.
  CopyText(access_enum, m_szAccessEnum, sizeof m_szAccessEnum);
  *segment_type = m_nSegmentType;
  *segment = m_nSegment;
  CopyText(segment_text, m_szSegment, sizeof m_szSegment);
  return h;
}

void CEnetNodeAccessWizard::SetListRow(LONG row) {
  // The frame holds the entry now: later Adds for this location refresh it.
  le::put(m_entry, secentry::nListRow, static_cast<WORD>(row));
  le::put(m_entry, secentry::nEntryState, kStateRefresh);
  le::put(m_entry, secentry::nSavedEntryState, kStateRefresh);
}

LONG CEnetNodeAccessWizard::GetListRow() { return static_cast<LONG>(le::get(m_entry, secentry::nListRow)); }

LRESULT CEnetNodeAccessWizard::OnNewEntry(WPARAM, LPARAM) {
  // Also wipes the list row and the refresh state that SetListRow stored, so the next Add counts
  // as a new entry.
  std::memset(m_entry, 0, sizeof m_entry);
  for (le::Field f : {secentry::nEditMark, secentry::nEntryState, secentry::nSavedEditMark, secentry::nSavedEntryState})
    le::put(m_entry, f, 1);
  // A node list that Back built and no Add took belongs to this entry only.
  FreeNodeBlock();
  // The offset that leads to page 0 from anywhere: -2 from the MAC page. Filling comes after the
  // wipe, so the location page starts from the blank entry.
  Navigate(-GetActiveIndex());
  FillCurrentPage();
  return 0;
}
