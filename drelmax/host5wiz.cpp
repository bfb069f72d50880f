// The KelSecure wizard and its host location, intrusion and learn mode pages.
#include "drelmax/host5wiz.h"

#include <cstring>
#include <string>

#include "drelmax/devcfg.h"
#include "drelmax/msgbox.h"
#include "drelmax/resource.h"
#include "drelmax/secprof.h"
#include "drelmax/wizres.h"
#include "include/lexbank.h"
#include "platform/afx/msgbox.h"
#include "platform/win/atom.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/le.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

using namespace drelmax;

namespace {
// Carries the host security choices from the wizard's pages to the frame. A page's move reaches
// OnPageChange, which stores the values of the page being left in m_entry or m_params, moves, and
// lets FillCurrentPage load the new page from those same two buffers. The last step arrives in
// OnEntryChange, which has the profile match a secure type, copies m_entry into a memory block and
// posts a notice; the frame then collects the block with GetEntryBlock. SetTargetAddress has to
// come before SetParams, because the caption is built from the address.
const UINT WM_KS_HOST_WIZ_ENTRY_CHANGE = RegisterWindowMessage("KELSECURE HOST ENTRY CHANGE");
constexpr char kFile[] = "host5wiz.cpp";
// Twelve hex digits spell a six-byte MAC without separators; OnInitDialog gives this to the edit
// as its typing limit.
constexpr int kMacChars = 12;

// Cuts text to size - 1 characters, so a 41-byte buffer takes 40. strncpy adds no ending zero when
// the text fills its count, hence the write to the last byte. size must be at least 1, or size - 1
// wraps around.
void CopyText(char* out, const char* text, std::size_t size) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}
}  // namespace

// ---- CHostLocationPage ----------------------------------------------------------------

CHostLocationPage::CHostLocationPage()
    : CLocationPage(IDD_WZ_HOSTLOCATION, IDC_HL_COMPONENT, IDC_HL_PORT, IDC_HW_EXIT, IDC_HW_NEXT, IDC_HW_HELP) {}

void CHostLocationPage::FillBoards(HWND component) { m_pWorker->FillHostSecureBoardCombo(component); }

// Returns the message the wizard's map routes to OnPageChange, the same one the other pages give
// to Go.
UINT CHostLocationPage::NextMessage() const { return WM_KS_HOSTWIZ_PAGE_CHANGE; }

// ---- CIntrusionPage -------------------------------------------------------------------

CIntrusionPage::CIntrusionPage() : CSecWizardPage(IDD_WZ_INTRUSION, IDC_HW_EXIT, IDC_HW_HELP) {}

void CIntrusionPage::DoDataExchange(CDataExchange* dx) {
  CSecWizardPage::DoDataExchange(dx);
  // Without a window there are no boxes to read, so the stored words keep their values.
  if (!m_hWnd) return;
  if (dx->m_bSaveAndValidate) {
    // Stores exactly 1 or 0, because OnPageChange copies these words unchanged into the parameter
    // record.
    m_bIntrusion = IsDlgButtonChecked(IDC_IN_INTRUSION) == BST_CHECKED ? 1 : 0;
    m_bEavesdrop = IsDlgButtonChecked(IDC_IN_EAVESDROP) == BST_CHECKED ? 1 : 0;
  } else {
    CheckDlgButton(IDC_IN_INTRUSION, m_bIntrusion ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_IN_EAVESDROP, m_bEavesdrop ? BST_CHECKED : BST_UNCHECKED);
  }
}

// Gives the words of the last save exchange, not the boxes as they stand at the moment of the
// call.
void CIntrusionPage::GetChecks(WORD* intrusion, WORD* eavesdrop) {
  *intrusion = m_bIntrusion;
  *eavesdrop = m_bEavesdrop;
}

void CIntrusionPage::SetChecks(WORD intrusion, WORD eavesdrop) {
  m_bIntrusion = intrusion;
  m_bEavesdrop = eavesdrop;
}

BOOL CIntrusionPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The notification code is in the high word of lParam and the control id in the low word of
  // wParam, the 16-bit packing of WM_COMMAND.
  if (HIWORD(lParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_HW_BACK: Go(-1, WM_KS_HOSTWIZ_PAGE_CHANGE); return TRUE;
      case IDC_HW_NEXT: Go(1, WM_KS_HOSTWIZ_PAGE_CHANGE); return TRUE;
      default: break;
    }
  }
  // Exit and Help, whose ids went to the base constructor, are left to the base class.
  return CSecWizardPage::OnCommand(wParam, lParam);
}

// ---- CLearnModePage -------------------------------------------------------------------

CLearnModePage::CLearnModePage() : CSecWizardPage(IDD_WZ_LEARNMODE, IDC_HW_EXIT, IDC_HW_HELP) {}

// The limit is set after the base call and holds back typing only: EM_LIMITTEXT does not shorten
// text that the program puts into the edit.
BOOL CLearnModePage::OnInitDialog() {
  const BOOL focus = CSecWizardPage::OnInitDialog();
  ::SendMessage(::GetDlgItem(m_hWnd, IDC_LM_MAC), EM_LIMITTEXT, kMacChars, 0);
  return focus;
}

void CLearnModePage::DoDataExchange(CDataExchange* dx) {
  CSecWizardPage::DoDataExchange(dx);
  if (m_hWnd) DDX_Text(dx, static_cast<int>(IDC_LM_MAC), m_strMac);
}

// size is the whole buffer with its ending zero, and must be at least 1 for CopyText.
void CLearnModePage::GetMac(char* out, int size) { CopyText(out, m_strMac, static_cast<std::size_t>(size)); }

void CLearnModePage::SetMac(const char* mac) { m_strMac = mac ? mac : ""; }

BOOL CLearnModePage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(lParam) == BN_CLICKED) {
    const HWND edit = ::GetDlgItem(m_hWnd, IDC_LM_MAC);
    switch (LOWORD(wParam)) {
      case IDC_LM_ONCE:
        // Disabling the edit clears neither its text nor m_strMac, and OnPageChange reads the MAC
        // in both learn modes.
        m_nLearnMode = HW_LEARN_ONCE;
        ::EnableWindow(edit, FALSE);
        return TRUE;
      case IDC_LM_DEFINE:
        m_nLearnMode = HW_LEARN_SINGLE_MAC;
        ::EnableWindow(edit, TRUE);
        return TRUE;
      case IDC_HW_BACK: Go(-1, WM_KS_HOSTWIZ_PAGE_CHANGE); return TRUE;
      case IDC_HW_NEXT: Go(1, WM_KS_HOSTWIZ_PAGE_CHANGE); return TRUE;
      default: break;
    }
  }
  return CSecWizardPage::OnCommand(wParam, lParam);
}

// ---- CHostSecureWizard ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CHostSecureWizard, CWizard)

BEGIN_MESSAGE_MAP(CHostSecureWizard, CWizard)
ON_WM_CLOSE()
ON_REGISTERED_MESSAGE(WM_KS_HOSTWIZ_PAGE_CHANGE, OnPageChange)
ON_REGISTERED_MESSAGE(WM_KS_PAGE_ENTRY_CHANGE, OnEntryChange)
ON_REGISTERED_MESSAGE(WM_KS_PAGE_ENTRY_DONE, OnEntryDone)
END_MESSAGE_MAP()

CHostSecureWizard::CHostSecureWizard(CWnd* frame, CDevCfgProcess* worker, CQ7SecureProfile* profile,
                                     const BYTE* entry_template)
    : CWizard(IDS_TITLE, frame, 0), m_pWorker(worker), m_pProfile(profile) {
  // With no template m_entry stays all zero; otherwise the template must have at least
  // secentry::kSize bytes.
  if (entry_template) std::memcpy(m_entry, entry_template, sizeof m_entry);
  CString all;
  AfxLoadString(IDS_ALL, all);
  CopyText(m_szAll, all, sizeof m_szAll);
  // The order of these calls sets the page indexes 0 to 3 that OnPageChange and FillCurrentPage
  // switch on. A page put in between needs both switches changed, and also the extra step past the
  // learn mode page.
  AddPage(&m_location);
  AddPage(&m_intrusion);
  AddPage(&m_learn);
  AddPage(&m_action);
}

CHostSecureWizard::~CHostSecureWizard() {
  // The window goes first, while the pages it holds are still here.
  if (m_hWnd) DestroyWindow();
  // A block still held here was never collected. GetEntryBlock clears the handle, so a block the
  // frame took is not freed twice.
  if (m_hEntryBlock) vFreeMem(m_hEntryBlock, kFile, __LINE__);
}

void CHostSecureWizard::SetTargetAddress(const NETADDR* addr) { m_addrTarget = *addr; }

// Copies the record, so the caller's buffer may go once this returns. The caption uses
// m_addrTarget as it is now; a later SetTargetAddress does not change it.
void CHostSecureWizard::SetParams(const BYTE* record) {
  std::memcpy(m_params, record, sizeof m_params);
  m_location.InitLocation(m_pWorker, m_szAll, 0, m_entry);
  CString title;
  AfxLoadString(IDS_HOST_WIZARD, title);
  char addr[32] = {};
  vAddrToText(&m_addrTarget, addr);
  m_strCaption = title + " - " + addr;
  if (m_hWnd) SetWindowText(m_strCaption);
}

void CHostSecureWizard::OnClose() {
  // Every way out (Exit on a page, the window's own Close) tells the frame
  // once; the frame deletes the wizard.
  if (!m_bDoneSent && m_pParentWnd && ::IsWindow(m_pParentWnd->GetSafeHwnd())) {
    // The flag is set first so that a second close sends nothing. The notice is posted, not sent,
    // because the frame deletes this object on receiving it and OnClose still has to finish.
    m_bDoneSent = TRUE;
    m_pParentWnd->PostMessage(WM_KS_PAGE_ENTRY_DONE, 0, 0);
  }
  CWizard::OnClose();
}

LRESULT CHostSecureWizard::OnEntryDone(WPARAM, LPARAM) {
  PostMessage(WM_CLOSE, 0, 0);
  return 0;
}

// Handles both directions. Returning early keeps the current page; a positive step is Next, and
// the checks on the intrusion and learn mode pages hold back only that direction.
LRESULT CHostSecureWizard::OnPageChange(WPARAM, LPARAM) {
  CWizardPage* page = GetActivePage();
  if (!page) return 0;
  int navigation = page->GetNavigation();
  switch (GetActiveIndex()) {
    case 0: {
      WORD slot = 0, port = 0;
      // This refusal applies to any step, since no slot or port is available to store.
      if (!m_location.GetLocation(&slot, &port)) return 0;  // a typed port that names none: beeped
      le::put(m_entry, secentry::nSlot, slot);
      le::put(m_entry, secentry::nPort, port);
      char location[64] = {};
      if (slot == 0) {
        CopyText(location, m_szAll, sizeof location);
      } else {
        vFormatOptionText(m_hOptionTable, LB_CLASS_SLOT, 2, slot, 0, 60, location);
        if (port != 0) vFormatOptionText(m_hOptionTable, LB_CLASS_PORT, 2, port, 0, 60, location);
      }
      le::put_text(m_entry, secentry::szLocString, location);
      break;
    }
    case 1: {
      WORD intrusion = 0, eavesdrop = 0;
      m_intrusion.GetChecks(&intrusion, &eavesdrop);
      // Both words are stored before the checks below, so they reach m_params even when the page
      // is kept.
      SetParam(hostparams::wIntrusion, intrusion);
      SetParam(hostparams::wEavesdrop, eavesdrop);
      if (navigation > 0 && !intrusion && !eavesdrop) {
        // Nothing to secure: the page stays, and says what it needs.
        ShowMessage(IDS_CHOOSE_PROTECTION);
        return 0;
      }
      if (navigation > 0 && !intrusion && eavesdrop) {
        SetParam(hostparams::wLearnMode, HW_LEARN_CONTINUOUS);
        // From index 1 the step grows from 1 to 2, so Navigate goes to the action page at index 3
        // instead of the learn mode page at index 2.
        ++navigation;  // no user to learn: past the learn mode page
      }
      break;
    }
    case 2: {
      char typed[64] = {};
      m_learn.GetMac(typed, sizeof typed);
      std::string mac = typed;
      if (!NormalizeMacText(mac)) {
        if (navigation > 0) {
          ShowMessage(IDS_MAC_FORMAT);
          if (HWND e = ::GetDlgItem(m_learn.m_hWnd, IDC_LM_MAC)) ::SetFocus(e);
          return 0;
        }
        // Back keeps the entry's MAC as it was; the page still shows the text.
        mac = std::string(le::get_text(m_entry, secentry::szMACAddr));
      }
      // Reached only once a usable MAC is at hand, so a refused Next leaves both the stored learn
      // mode and the stored MAC untouched.
      SetParam(hostparams::wLearnMode, m_learn.GetLearnMode());
      le::put_text(m_entry, secentry::szMACAddr, mac.c_str());
      break;
    }
    case 3: m_action.GetActionText(m_szAction, sizeof m_szAction); break;
    default: break;
  }
  // A step of 0 stores the page's values but neither moves nor refills anything.
  if (navigation == 0) return 0;
  Navigate(navigation);
  // Must follow Navigate, because it picks the page to fill by the active index.
  FillCurrentPage();
  return 0;
}

void CHostSecureWizard::FillCurrentPage() {
  switch (GetActiveIndex()) {
    case 0: m_location.InitLocation(m_pWorker, m_szAll, 0, m_entry); break;
    case 1: m_intrusion.SetChecks(Param(hostparams::wIntrusion), Param(hostparams::wEavesdrop)); break;
    case 2: {
      m_learn.SetLearnMode(Param(hostparams::wLearnMode));
      const std::string mac(le::get_text(m_entry, secentry::szMACAddr));
      m_learn.SetMac(mac.c_str());
      break;
    }
    case 3:
      // The choices depend on the two protection words, so the list is emptied and rebuilt on each
      // arrival; without the reset they would pile up. The first choice is then selected, whatever
      // was chosen before.
      if (const HWND combo = m_action.ActionCombo()) {
        ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
        if (m_pProfile)
          m_pProfile->FillActionList(combo, 0, Param(hostparams::wIntrusion), Param(hostparams::wEavesdrop));
        ::SendMessage(combo, CB_SETCURSEL, 0, 0);
      }
      break;
    default: break;
  }
}

LRESULT CHostSecureWizard::OnEntryChange(WPARAM, LPARAM) {
  m_action.GetActionText(m_szAction, sizeof m_szAction);
  // The profile picks the secure type of the choices; the copy's type is
  // cleared first, so an entry never leaves with a previous entry's type.
  le::put(m_entry, secentry::nSecureTypeID, 0);
  le::put_text(m_entry, secentry::szSecureType, "");
  // The position of each word matters to MatchActionChoice: 1 is the learn mode, 3 eavesdrop
  // protection, 4 intrusion control. One-shot learning with intrusion control alone gives {0, 2,
  // 0, 0, 1, 0, 0}.
  WORD record[7] = {0, Param(hostparams::wLearnMode), 0, Param(hostparams::wEavesdrop),
                    Param(hostparams::wIntrusion), 0, 0};
  CString name;
  WORD id = 0;
  if (m_pProfile) m_pProfile->MatchActionChoice(record, m_action.ActionCombo(), 2, name, &id);
  // An id of 0 means no match, and is also what remains without a profile. Nothing is posted, and
  // the entry keeps its cleared type until the next try.
  if (id == 0) {
    ShowMessage(IDS_NO_MATCHING_MODE);
    return 0;
  }
  le::put(m_entry, secentry::nSecureTypeID, id);
  le::put_text(m_entry, secentry::szSecureType, static_cast<const char*>(name));
  HGLOBAL block = hAllocMem(CVM_PRIVATE, secentry::kSize, kFile, __LINE__);
  if (block) {
    if (void* p = lpLockMem(block, kFile, __LINE__)) {
      std::memcpy(p, m_entry, secentry::kSize);
      vUnlockMem(block, kFile, __LINE__);
    } else {
      vFreeMem(block, kFile, __LINE__);
      // The notice still goes out with a null handle, so the frame's GetEntryBlock returns null
      // instead of a block that was never filled.
      block = HGLOBAL{};
    }
  }
  NotifyHostEntry(block);
  return 0;
}

// Takes ownership of block. The message carries no handle, so if two notices are waiting, the
// first GetEntryBlock gets the newest block and the second gets null.
void CHostSecureWizard::NotifyHostEntry(HGLOBAL block) {
  // A block the frame has not taken yet is replaced.
  if (m_hEntryBlock) vFreeMem(m_hEntryBlock, kFile, __LINE__);
  m_hEntryBlock = block;
  if (m_pParentWnd && ::IsWindow(m_pParentWnd->GetSafeHwnd()))
    m_pParentWnd->PostMessage(WM_KS_HOST_WIZ_ENTRY_CHANGE, 0, 0);
}

// Hands ownership to the caller; a second call returns null until the next notice.
HGLOBAL CHostSecureWizard::GetEntryBlock() {
  const HGLOBAL h = m_hEntryBlock;
  m_hEntryBlock = HGLOBAL{};
  return h;
}
