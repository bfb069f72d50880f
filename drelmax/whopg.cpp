// The node access wizard's pages and the shared action page.
#include "drelmax/whopg.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "drelmax/devcfg.h"
#include "drelmax/msgbox.h"
#include "drelmax/resource.h"
#include "drelmax/sectable.h"
#include "drelmax/snodetbl.h"
#include "drelmax/viewres.h"
#include "drelmax/wizres.h"
#include "platform/afx/app.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/vbxhost.h"
#include "platform/win/atom.h"
#include "platform/win/controls.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/le.h"
#include "platform/win/message.h"

using namespace drelmax;

// Runs the pages that collect a place, an action and a list of nodes, and reports to the wizard by
// posting registered messages. A button click reaches a page's OnCommand, which mostly goes
// through Go: it records the step, runs UpdateData and posts only if that succeeded. Getters such
// as GetLocation, GetSegment and BuildNodeBlock then turn the controls' state into values.
// InitLocation has to run first on a location page, since later refills use the worker and the
// "all" item it stores. The q4 pages replace just the segment and access type parts.
const UINT WM_KS_ENAWIZ_NEW_ENTRY = RegisterWindowMessage("KELSECURE ENAWIZ NEW ENTRY");
// Registered ids are only known at run time, so they cannot be case labels; a handler has to
// compare them or use a registered-message map entry.
const UINT WM_KS_ENAWIZ_PAGE_CHANGE = RegisterWindowMessage("KELSECURE ENAWIZ PAGE CHANGE");
const UINT WM_KS_HOSTWIZ_PAGE_CHANGE = RegisterWindowMessage("KELSECURE HOSTWIZ PAGE CHANGE");
const UINT WM_KS_PAGE_ENTRY_CHANGE = RegisterWindowMessage("KELSECURE ENTRY CHANGE");
const UINT WM_KS_PAGE_ENTRY_DONE = RegisterWindowMessage("KELSECURE WIZ ENTRY DONE");

namespace {
constexpr char kFile[] = "whopg.cpp";

// Text beyond 127 characters is cut. A null window gives an empty string, so callers can pass the
// result of GetDlgItem unchecked.
std::string ControlText(HWND h) {
  char buf[128] = {};
  if (h) GetWindowText(h, buf, sizeof buf);
  return buf;
}

// What a combo box shows: its selected item's text, else its edit's text.
std::string ComboText(HWND combo) {
  const LRESULT sel = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
  // CB_GETLBTEXT takes no buffer size, so the length is asked first. It does not count the NUL:
  // 127 characters still fit, while a longer item falls through to the control's own text.
  if (sel >= 0 && ::SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0) < 128) {
    char buf[128] = {};
    ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  return ControlText(combo);
}

// 0 means either no selection or an item whose data is 0. GetSegment reads it as "All",
// GetAccessEnum as no choice.
DWORD SelectedData(HWND combo) {
  const LRESULT sel = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
  return sel < 0 ? 0 : static_cast<DWORD>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

// The data is set at the index the combo returns, because a sorted combo may not put the item
// last. If the add fails, no data is set.
void AddItem(HWND combo, const char* text, DWORD data) {
  const LRESULT i = ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (i >= 0) ::SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(data));
}
}  // namespace

// Works in place, so after FALSE the text may be partly converted: "0000c0abcdeg" fails at the
// last character and is left as "0000C0ABCDEg". Pass a copy, as TakeMac does.
BOOL NormalizeMacText(std::string& mac) {
  if (mac.empty()) return TRUE;
  if (mac.size() != 12) return FALSE;
  for (char& c : mac) {
    // The cast is needed because isxdigit and toupper are undefined for negative char values other
    // than EOF.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return FALSE;
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return TRUE;
}

// ---- CSecWizardPage -------------------------------------------------------------------

CSecWizardPage::CSecWizardPage(UINT template_id, UINT exit_id, UINT help_id)
    : CWizardPage(template_id), m_nExitId(exit_id), m_nHelpId(help_id) {}

// The done message is posted before the base class posts WM_CLOSE. Posted messages keep their
// order, so the wizard gets it while its window still exists.
void CSecWizardPage::OnCancel() {
  PostToWizard(WM_KS_PAGE_ENTRY_DONE);
  CWizardPage::OnCancel();
}

BOOL CSecWizardPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // In this 16-bit layout the id is in wParam and the notification code in the high word of
  // lParam. Other notifications, such as a combo's selection change, have a nonzero code and go on
  // to the base class.
  if (HIWORD(lParam) == BN_CLICKED || HIWORD(lParam) == 0) {
    if (id == m_nExitId) {
      OnCancel();
      return TRUE;
    }
    if (id == m_nHelpId) {
      AfxGetApp()->WinHelp(WZ_HELP_CONTEXT);
      return TRUE;
    }
  }
  return CWizardPage::OnCommand(wParam, lParam);
}

// The navigation value is set before validation and stays set if that fails. Only the posted
// message tells that a step is wanted.
BOOL CSecWizardPage::Go(short navigation, UINT message) {
  m_nNavigation = navigation;
  if (!UpdateData(TRUE)) return FALSE;
  PostToWizard(message);
  return TRUE;
}

// ---- CLocationPage --------------------------------------------------------------------

CLocationPage::CLocationPage(UINT template_id)
    : CLocationPage(template_id, IDC_LOC_COMPONENT, IDC_LOC_PORT, IDC_LOC_EXIT, IDC_LOC_NEXT, IDC_LOC_HELP) {}

// The ids are parameters so that a derived page can use this logic with another dialog. The
// segment combo has a fixed id; a dialog without it just skips the segments.
CLocationPage::CLocationPage(UINT template_id, UINT component_id, UINT port_id, UINT exit_id, UINT next_id,
                             UINT help_id)
    : CSecWizardPage(template_id, exit_id, help_id),
      m_nComponentId(component_id),
      m_nPortId(port_id),
      m_nNextId(next_id) {}

HWND CLocationPage::Combo(UINT id) const { return m_hWnd ? ::GetDlgItem(m_hWnd, static_cast<int>(id)) : HWND{}; }

// Fills the combos from left to right, since the ports depend on the chosen board. The dialog
// window must exist: without it only the worker and the "all" item are stored. The entry is read
// unchecked and must not be null.
void CLocationPage::InitLocation(CDevCfgProcess* worker, const char* all, DWORD data, const BYTE* entry) {
  m_pWorker = worker;
  // At most 40 characters are copied, and the last byte keeps its initial zero, so the text is
  // terminated.
  std::strncpy(m_szAll, all ? all : "", sizeof m_szAll - 1);
  m_dwAllData = data;
  const HWND component = Combo(m_nComponentId);
  if (!component) return;
  ::SendMessage(component, CB_RESETCONTENT, 0, 0);
  AddItem(component, m_szAll, m_dwAllData);
  const WORD slot = static_cast<WORD>(le::get(entry, secentry::nSlot));
  const WORD port = static_cast<WORD>(le::get(entry, secentry::nPort));
  if (m_pWorker) {
    FillBoards(component);
    m_pWorker->SelectSlotItem(component, slot);
  }
  DWORD selected = 0;
  // The ports are filled for the board the combo ended up with, not for the entry's slot, so both
  // combos agree even when the slot was not offered.
  if (m_pWorker) m_pWorker->GetSelectedItemData(component, &selected);
  ResetPorts();
  if (m_pWorker) {
    m_pWorker->FillPortCombo(Combo(m_nPortId), static_cast<WORD>(selected));
    m_pWorker->SelectPortItem(Combo(m_nPortId), port);
  }
  // FillSegments only appends, so the old items have to go first.
  if (HWND seg = Combo(IDC_LOC_SEGMENT)) ::SendMessage(seg, CB_RESETCONTENT, 0, 0);
  FillSegments(entry, 0, 0);
}

void CLocationPage::FillBoards(HWND component) { m_pWorker->FillBoardCombo(component); }

// Leaves the "all" item alone in the list with nothing selected. Callers append the board's ports
// and then select one.
void CLocationPage::ResetPorts() {
  const HWND port = Combo(m_nPortId);
  if (!port) return;
  ::SendMessage(port, CB_RESETCONTENT, 0, 0);
  AddItem(port, m_szAll, m_dwAllData);
}

BOOL CLocationPage::GetLocation(WORD* slot, WORD* port) {
  const HWND component = Combo(m_nComponentId), ports = Combo(m_nPortId);
  const std::string typed = ControlText(ports);
  LRESULT sel = ::SendMessage(ports, CB_GETCURSEL, 0, 0);
  if (!typed.empty()) {
    // What the port combo shows names its item (an editable combo may hold
    // typed text that no item is selected for).
    char item[128] = {};
    // An edit can differ from the selection. With "Port 3" selected and "port 5" typed, the
    // comparison fails, and the search below finds and selects "Port 5", ignoring case.
    const bool shown = sel >= 0 && ::SendMessage(ports, CB_GETLBTEXT, static_cast<WPARAM>(sel),
                                               reinterpret_cast<LPARAM>(item)) >= 0 &&
                       strcasecmp(item, typed.c_str()) == 0;
    if (!shown) {
      // Start index -1 searches the whole list.
      sel = ::SendMessage(ports, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed.c_str()));
      if (sel < 0) {
        ::MessageBeep(0);
        return FALSE;
      }
      ::SendMessage(ports, CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    }
  }
  *slot = static_cast<WORD>(SelectedData(component));
  *port = static_cast<WORD>(SelectedData(ports));
  return TRUE;
}

void CLocationPage::FillSegments(const BYTE* entry, WORD type, WORD segment) {
  const HWND seg = Combo(IDC_LOC_SEGMENT);
  if (!seg) return;
  CString all;
  AfxLoadString(IDS_ALL, all);
  AddItem(seg, all, 0);
  if (m_pWorker) m_pWorker->FillSegmentCombo(seg);
  // Segments are keyed by a signed number: type 2 is negative, other types positive. Type 2 with
  // segment 5 gives -5, type 1 with segment 5 gives 5. An entry with edit mark 1 starts at "All".
  // GetSegment decodes the same scheme.
  const short id = le::get(entry, secentry::nEditMark) == 1 ? 0
                   : type == 2                               ? static_cast<short>(-static_cast<short>(segment))
                                                             : static_cast<short>(segment);
  // "All" (segment 0) is the first item; the worker selects the others.
  if (id != 0 && m_pWorker) m_pWorker->SelectSegmentItem(seg, id);
  else ::SendMessage(seg, CB_SETCURSEL, 0, 0);
}

void CLocationPage::GetSegment(char* text, WORD* type, WORD* segment) {
  const HWND seg = Combo(IDC_LOC_SEGMENT);
  // Narrowing to 16 bits first brings the sign back: data 0xFFFB becomes -5, hence type 2 and
  // segment 5. Data 0 gives type 3.
  const auto s = static_cast<short>(static_cast<WORD>(SelectedData(seg)));
  *type = s == 0 ? 3 : s < 0 ? 2 : 1;
  *segment = static_cast<WORD>(s < 0 ? -s : s);
  std::strncpy(text, ComboText(seg).c_str(), nodeentry::szSegString.size - 1);
  // strncpy writes no NUL when the text fills the field. The caller's buffer must hold the whole
  // field size.
  text[nodeentry::szSegString.size - 1] = '\0';
}

BOOL CLocationPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(lParam);
  if (id == m_nComponentId && code == CBN_SELCHANGE) {
    // A new component makes the old port choice meaningless: the list is rebuilt for the new slot
    // and goes back to its first item.
    ResetPorts();
    DWORD slot = 0;
    if (m_pWorker) {
      m_pWorker->GetSelectedItemData(Combo(m_nComponentId), &slot);
      m_pWorker->FillPortCombo(Combo(m_nPortId), static_cast<WORD>(slot));
    }
    ::SendMessage(Combo(m_nPortId), CB_SETCURSEL, 0, 0);
    return TRUE;
  }
  if (id == m_nNextId && code == BN_CLICKED) {
    // The command counts as handled even if validation fails; the page then stays and nothing is
    // posted.
    Go(1, NextMessage());
    return TRUE;
  }
  return CSecWizardPage::OnCommand(wParam, lParam);
}

// Virtual so that a page used in another wizard can post that wizard's message from the same Next
// handling.
UINT CLocationPage::NextMessage() const { return WM_KS_ENAWIZ_PAGE_CHANGE; }

// Type 0 is a value the base page does not give; there it is 1, 2 or 3.
void CQ4LocationPage::GetSegment(char* text, WORD* type, WORD* segment) {
  text[0] = '\0';
  *type = 0;
  *segment = 0;
}

// InitLocation still calls this, so it has to exist and do nothing.
void CQ4LocationPage::FillSegments(const BYTE*, WORD, WORD) {}

// ---- CActionPage ----------------------------------------------------------------------

CActionPage::CActionPage(UINT template_id) : CSecWizardPage(template_id, IDC_ACT_EXIT, IDC_ACT_HELP) {}

HWND CActionPage::ActionCombo() const { return m_hWnd ? ::GetDlgItem(m_hWnd, IDC_ACT_COMBO) : HWND{}; }

// The size must be at least 1, as size - 1 is both the copy limit and the index of the NUL.
void CActionPage::GetActionText(char* out, int size) {
  std::strncpy(out, ComboText(ActionCombo()).c_str(), static_cast<std::size_t>(size - 1));
  out[size - 1] = '\0';
}

BOOL CActionPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(lParam) == BN_CLICKED) {
    // The comma drops Go's result, so the click is handled whether or not the values were valid.
    if (id == IDC_ACT_BACK) return Go(-1, WM_KS_ENAWIZ_PAGE_CHANGE), TRUE;
    if (id == IDC_ACT_NEXT) return Go(1, WM_KS_ENAWIZ_PAGE_CHANGE), TRUE;
    if (id == IDC_ACT_HOST_BACK) return Go(-1, WM_KS_HOSTWIZ_PAGE_CHANGE), TRUE;
    if (id == IDC_ACT_FINISH) {
      // Two messages go out, the page change first. The entry change follows only if the values
      // were accepted.
      if (Go(-3, WM_KS_HOSTWIZ_PAGE_CHANGE)) PostToWizard(WM_KS_PAGE_ENTRY_CHANGE);
      return TRUE;
    }
  }
  return CSecWizardPage::OnCommand(wParam, lParam);
}

// ---- CNodeMacPage ---------------------------------------------------------------------

CNodeMacPage::CNodeMacPage(UINT template_id) : CSecWizardPage(template_id, IDC_MAC_EXIT, IDC_MAC_HELP) {}

// The page owns the table; the pointer is null if it was not made.
CNodeMacPage::~CNodeMacPage() { delete m_pShowNodes; }

// Call before the page is first shown: OnInitDialog displays this address and gives it to the
// table.
void CNodeMacPage::SetTargetAddress(const NETADDR* addr) { m_addrTarget = *addr; }

BOOL CNodeMacPage::OnInitDialog() {
  char text[32] = {};
  vAddrToText(&m_addrTarget, text);
  SetDlgItemText(IDC_MAC_TARGET, text);
  const BOOL focus = CSecWizardPage::OnInitDialog();
  if (!m_pShowNodes) {
    m_pShowNodes = new CShowNodeTable;
    auto* sheet = static_cast<CVBControl*>(GetDlgItem(static_cast<int>(IDC_MAC_SHEET)));
    // If the sheet is missing or the table cannot be made, the pointer goes back to null. The
    // other methods test for that, so a typed MAC can still be used.
    if (!sheet || !m_pShowNodes->CreateTable(this, sheet, &m_addrTarget, SN_SELECT_MULTI, IDS_INI_FILE,
                                             IDS_LAYOUT_SHOW_NODES)) {
      delete m_pShowNodes;
      m_pShowNodes = nullptr;
    }
  }
  return focus;
}

void CNodeMacPage::FillAccessTypes(const void*, WORD) {
  const HWND combo = ::GetDlgItem(m_hWnd, IDC_MAC_ACCESS);
  if (!combo) return;
  ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
  CString texts;
  AfxLoadString(IDS_ACCESS_TYPES, texts);
  const std::string all(texts);
  const std::size_t comma = all.find(',');
  // Without a comma, substr takes the whole text and the second item is left out. The item data is
  // the id of the string GetAccessEnum loads, so the stored value does not depend on the wording
  // shown.
  AddItem(combo, all.substr(0, comma).c_str(), IDS_NODE_ALLOW);
  if (comma != std::string::npos) AddItem(combo, all.substr(comma + 1).c_str(), IDS_NODE_NOT_ALLOW);
  ::SendMessage(combo, CB_SETCURSEL, 0, 0);
}

void CNodeMacPage::GetAccessEnum(char* out) {
  out[0] = '\0';
  const DWORD id = SelectedData(::GetDlgItem(m_hWnd, IDC_MAC_ACCESS));
  if (id == 0) return;
  CString text;
  AfxLoadString(id, text);
  std::strncpy(out, text, nodeentry::szAccessEnum.size - 1);
  out[nodeentry::szAccessEnum.size - 1] = '\0';
}

// A q4 agent keeps only the nodes allowed at a place.
void CQ4NodeMacPage::FillAccessTypes(const void*, WORD) {}
void CQ4NodeMacPage::GetAccessEnum(char* out) {
  // The same string that the base page gives for its first access type.
  CString text;
  AfxLoadString(IDS_NODE_ALLOW, text);
  std::snprintf(out, nodeentry::szAccessEnum.size, "%s", static_cast<const char*>(text));
}
std::string CQ4NodeMacPage::AccessTypeText() {
  CString text;
  AfxLoadString(IDS_ALLOWED, text);
  return static_cast<const char*>(text);
}

// This is the wording shown in the combo, while GetAccessEnum gives the stored value.
std::string CNodeMacPage::AccessTypeText() {
  const HWND combo = ::GetDlgItem(m_hWnd, IDC_MAC_ACCESS);
  return combo ? ComboText(combo) : std::string();
}

// m_strMac changes only on success, so a rejected text leaves the previous address in place. An
// empty text is accepted and clears it.
BOOL CNodeMacPage::TakeMac() {
  std::string mac = ControlText(::GetDlgItem(m_hWnd, IDC_MAC_EDIT));
  if (!NormalizeMacText(mac)) {
    ShowMessage(IDS_MAC_FORMAT);
    if (HWND e = ::GetDlgItem(m_hWnd, IDC_MAC_EDIT)) ::SetFocus(e);
    return FALSE;
  }
  m_strMac = mac;
  return TRUE;
}

// Uses the MAC that TakeMac stored, not the edit's current text, so TakeMac has to run first. The
// caller gets an unlocked block and has to free it.
HGLOBAL CNodeMacPage::BuildNodeBlock() {
  WORD selected = 0;
  const HGLOBAL picked = m_pShowNodes ? m_pShowNodes->GetSelectedNodes(&selected) : HGLOBAL{};
  const std::size_t rows = selected + (m_strMac.empty() ? 0u : 1u);
  // One extra row holds the zero terminator: three selected nodes and a typed MAC need 4 + 1 = 5
  // rows.
  const HGLOBAL h = hAllocMem(CVM_PRIVATE, static_cast<DWORD>((rows + 1) * nodeinput::kSize), kFile, __LINE__);
  BYTE* list = h ? static_cast<BYTE*>(lpLockMem(h, kFile, __LINE__)) : nullptr;
  const BYTE* records = picked ? static_cast<const BYTE*>(lpLockMem(picked, kFile, __LINE__)) : nullptr;
  // Either block may be missing here, so each is released only if it was obtained.
  if (!list || (picked && !records)) {
    if (list) vUnlockMem(h, kFile, __LINE__);
    if (h) vFreeMem(h, kFile, __LINE__);
    if (picked) vFreeMem(picked, kFile, __LINE__);
    ShowMessage(IDS_NO_MEMORY_SHOW_NODES);
    return HGLOBAL{};
  }
  const std::string access = AccessTypeText();
  BYTE* row = list;
  auto put = [&](std::string_view mac, std::string_view host) {
    // Clearing the row first and cutting each text to size - 1 keeps every field terminated.
    std::memset(row, 0, nodeinput::kSize);
    le::put_text(row, nodeinput::szMACAddr, mac.substr(0, nodeinput::szMACAddr.size - 1));
    le::put_text(row, nodeinput::szAccessType, std::string_view(access).substr(0, nodeinput::szAccessType.size - 1));
    le::put_text(row, nodeinput::szHostName, host.substr(0, nodeinput::szHostName.size - 1));
    row += nodeinput::kSize;
  };
  // The selected records up to the first without a MAC; the host name is
  // what follows the MAC text's 13 bytes in the record.
  constexpr le::Field kHostName{shownode::szMACAddr.offset + 13, shownode::szMACAddr.size - 13};
  for (WORD i = 0; records && i < selected; ++i) {
    const BYTE* r = records + static_cast<std::size_t>(i) * shownode::kSize;
    const std::string_view mac = le::get_text(r, shownode::szMACAddr);
    if (mac.empty()) break;
    put(mac, le::get_text(r, kHostName));
  }
  if (!m_strMac.empty()) put(m_strMac, "");
  // The loop may stop early and leave rows unused, so readers must stop at this zero row and not
  // go by the block's size.
  std::memset(row, 0, nodeinput::kSize);
  if (records) vUnlockMem(picked, kFile, __LINE__);
  if (picked) vFreeMem(picked, kFile, __LINE__);
  vUnlockMem(h, kFile, __LINE__);
  return h;
}

void CNodeMacPage::OnValidateShowNodes() {
  // Validates the text now in the control; m_addrTarget keeps its old value. An empty text is
  // ignored without a message.
  const std::string target = ControlText(::GetDlgItem(m_hWnd, IDC_MAC_TARGET));
  if (target.empty()) return;
  NETADDR addr{};
  if (!bTextToAddr(&addr, target.c_str())) {
    ShowMessage(IDS_BAD_TARGET);
    return;
  }
  if (m_pShowNodes) m_pShowNodes->Validate(&addr);
}

BOOL CNodeMacPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(lParam) == BN_CLICKED) {
    switch (id) {
      case IDC_MAC_BACK: Go(-1, WM_KS_ENAWIZ_PAGE_CHANGE); return TRUE;
      case IDC_MAC_ADD:
        // Add posts without setting a navigation value, since the page stays open for more nodes.
        if (UpdateData(TRUE)) PostToWizard(WM_KS_PAGE_ENTRY_CHANGE);
        return TRUE;
      case IDC_MAC_FINISH: Go(-2, WM_KS_ENAWIZ_NEW_ENTRY); return TRUE;
      case IDC_MAC_VALIDATE: OnValidateShowNodes(); return TRUE;
      default: break;
    }
  }
  return CSecWizardPage::OnCommand(wParam, lParam);
}
