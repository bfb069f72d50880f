// CSecureCfgDialog and CQ4SecureCfgDialog: the location, mode, segment and
// access combo boxes, the blocks handed to the frame and the show-node
// list. See secfgdlg.h.
#include "drelmax/secfgdlg.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "drelmax/devcfg.h"
#include "drelmax/dlgres.h"
#include "drelmax/mainfrm.h"
#include "drelmax/msgbox.h"
#include "drelmax/resource.h"
#include "drelmax/secprof.h"
#include "drelmax/snodetbl.h"
#include "drelmax/viewres.h"
#include "platform/afx/app.h"
#include "platform/afx/vbxhost.h"
#include "platform/win/controls.h"
#include "platform/win/input.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

namespace {

// Runs the dialog that adds or modifies one security entry and picks the nodes that go with it.
// StartEdit copies the entry into m_entry and fills the combo boxes in order of dependence:
// component, port, mode, then access type and segment. User changes refill the boxes that depend
// on the changed one. Add sends a message to the frame, and GetEntryBlock and GetNodeBlock turn
// the controls into memory blocks. Item data, not the shown text, carries slots, ports, mode ids
// and string ids. The q4 dialog narrows the access and segment choices.
constexpr const char* kFile = "secfgdlg";
constexpr UINT kPrivate = 0x42;
constexpr int kTextSize = 128;

// Texts longer than 127 characters are cut to fit the buffer. An id that does not load gives an
// empty string, because the buffer starts zeroed.
std::string LoadText(UINT id) {
  char text[kTextSize] = {};
  LoadString(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

// The data goes to the index CB_ADDSTRING returns, which in a sorted combo box need not be the
// last one. A failed add returns a negative value and gets no data.
void AddItem(HWND combo, const std::string& text, LONG data) {
  const LRESULT at = ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0) ::SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(data));
}

void Empty(HWND combo) { ::SendMessage(combo, CB_RESETCONTENT, 0, 0); }

}  // namespace

IMPLEMENT_DYNAMIC(CSecureCfgDialog, CDialog)
IMPLEMENT_DYNAMIC(CQ4SecureCfgDialog, CSecureCfgDialog)

BEGIN_MESSAGE_MAP(CSecureCfgDialog, CDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CSecureCfgDialog::CSecureCfgDialog(CWnd* frame, const NETADDR* target) : m_pFrame(frame) {
  if (target) vAssignAddr(&m_target, target);
  char text[32] = {};
  // The address text must be ready before Create, since the dialog's first data exchange copies it
  // into the target field.
  vAddrToText(&m_target, text);
  m_strTarget = text;
  // Made before Create because OnInitDialog runs inside that call and attaches this table to the
  // sheet control. While this constructor runs, virtual calls reach this class's versions, even
  // when a q4 dialog is being built.
  m_pShowNodes = new CShowNodeTable;
  Create(drelmax::IDD_SECURE_CFG, frame);
}

CSecureCfgDialog::~CSecureCfgDialog() {
  // The table goes before the window because it works on a control of this dialog. After OnClose
  // the pointer is already null and the delete does nothing.
  delete m_pShowNodes;
  m_pShowNodes = nullptr;
  if (m_hWnd) DestroyWindow();
}

void CSecureCfgDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate) {
    // Only the two edit fields are filled from the texts; the combo boxes
    // hold their own selection.
    DDX_Text(dx, static_cast<int>(drelmax::IDC_CFG_MAC), m_strMac);
    DDX_Text(dx, static_cast<int>(drelmax::IDC_CFG_TARGET), m_strTarget);
    return;
  }
  // A combo box without a selection saves as an empty text.
  m_strAccess = SelectedText(drelmax::IDC_CFG_ACCESS).c_str();
  m_strComponent = SelectedText(drelmax::IDC_CFG_COMPONENT).c_str();
  DDX_Text(dx, static_cast<int>(drelmax::IDC_CFG_MAC), m_strMac);
  m_strMode = SelectedText(drelmax::IDC_CFG_MODE).c_str();
  m_strSegment = SelectedText(drelmax::IDC_CFG_SEGMENT).c_str();
  DDX_Text(dx, static_cast<int>(drelmax::IDC_CFG_TARGET), m_strTarget);
  m_strPort = SelectedText(drelmax::IDC_CFG_PORT).c_str();
}

HWND CSecureCfgDialog::Item(UINT id) const { return ::GetDlgItem(m_hWnd, static_cast<int>(id)); }

// The buffer has room for the terminator that CB_GETLBTEXT writes, and the resize drops it again:
// "All" reports length 3, uses 4 bytes and comes back as 3 characters.
std::string CSecureCfgDialog::SelectedText(UINT id) const {
  HWND combo = Item(id);
  const LRESULT sel = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
  if (sel < 0) return "";
  const LRESULT len = ::SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0);
  if (len < 0) return "";
  std::string text(static_cast<std::size_t>(len) + 1, '\0');
  ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// No selection gives -1, which callers must keep apart from 0, the data of the "All" items.
LONG CSecureCfgDialog::SelectedData(UINT id) const {
  HWND combo = Item(id);
  const LRESULT sel = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
  if (sel < 0) return -1;
  return static_cast<LONG>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

WORD CSecureCfgDialog::SelectedMode() const {
  const LONG id = SelectedData(drelmax::IDC_CFG_MODE);
  return id < 0 ? WORD{0} : static_cast<WORD>(id);
}

BOOL CSecureCfgDialog::ModeTakesMac() const {
  if (!m_pProfile) return FALSE;
  const WORD id = SelectedMode();
  return m_pProfile->HasNodeAccessList(id) != 0 || m_pProfile->UsesSingleMac(id);
}

// Accepts an empty text or exactly 12 hex digits without separators, and upper-cases in place:
// "0000a1b2c3d4" becomes "0000A1B2C3D4". On a bad digit the characters before it are already
// changed, so callers clear or abandon the text when this returns false.
bool CSecureCfgDialog::NormalizeMac(std::string* mac) {
  if (mac->empty()) return true;
  if (mac->size() != 12) return false;
  for (char& c : *mac) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return true;
}

BOOL CSecureCfgDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_pShowNodes) {
    auto* sheet = static_cast<CVBControl*>(GetDlgItem(static_cast<int>(drelmax::IDC_CFG_SHEET)));
    // If the table cannot be made the dialog still opens, without a node list; later uses test the
    // pointer for null.
    if (!m_pShowNodes->CreateTable(this, sheet, &m_target, SN_SELECT_MULTI, drelmax::IDS_INI_FILE,
                                   drelmax::IDS_LAYOUT_SHOW_NODES)) {
      delete m_pShowNodes;
      m_pShowNodes = nullptr;
    }
  }
  return TRUE;
}

void CSecureCfgDialog::SetTargetAddress(const NETADDR* addr) {
  // A null address leaves the target cleared. The caption shows a new address only at the next
  // StartEdit.
  vClearAddr(&m_target);
  if (addr) vAssignAddr(&m_target, addr);
}

void CSecureCfgDialog::StartEdit(CDevCfgProcess* worker, CQ7SecureProfile* profile, const BYTE* entry,
                                 WORD segment_type, WORD segment, WORD mode) {
  // 1.
  char address[32] = {};
  vAddrToText(&m_target, address);
  SetWindowText(
      (LoadText(mode == SC_MODE_MODIFY ? drelmax::IDS_MODIFY_CAPTION : drelmax::IDS_ADD_CAPTION) + " - " + address)
          .c_str());
  // 2.
  m_nSegmentType = segment_type;
  m_nSegment = segment;
  m_pDevCfg = worker;
  m_pProfile = profile;
  m_nMode = mode;
  // The caller's block must hold at least sizeof m_entry bytes. With a null entry the previous
  // contents of m_entry stay in use, including the state, slot and port read next.
  if (entry) std::memcpy(m_entry, entry, sizeof m_entry);
  const WORD state = static_cast<WORD>(le::get(m_entry, secentry::nEntryState));
  const WORD slot = static_cast<WORD>(le::get(m_entry, secentry::nSlot));
  const WORD port = static_cast<WORD>(le::get(m_entry, secentry::nPort));
  // 3.
  HWND component = Item(drelmax::IDC_CFG_COMPONENT);
  Empty(component);
  // "All" is offered only when the entry being modified already covers every slot; its data 0
  // matches slot 0. The port list below follows the same rule.
  if (state == SE_STATE_MODIFIED && slot == 0) AddItem(component, LoadText(drelmax::IDS_ALL), 0);
  if (m_pDevCfg) {
    m_pDevCfg->FillBoardCombo(component);
    m_pDevCfg->SelectSlotItem(component, slot);
  }
  if (::SendMessage(component, CB_GETCURSEL, 0, 0) < 0) ::SendMessage(component, CB_SETCURSEL, 0, 0);
  // The ports are listed for the slot really selected, which differs from the entry's slot when
  // that one was not found and the first item was taken instead.
  const LONG chosen = SelectedData(drelmax::IDC_CFG_COMPONENT);
  // 4.
  HWND ports = Item(drelmax::IDC_CFG_PORT);
  Empty(ports);
  if (state == SE_STATE_MODIFIED && port == 0) AddItem(ports, LoadText(drelmax::IDS_ALL), 0);
  if (m_pDevCfg) {
    m_pDevCfg->FillPortCombo(ports, chosen < 0 ? WORD{0} : static_cast<WORD>(chosen));
    m_pDevCfg->SelectPortItem(ports, port);
  }
  if (::SendMessage(ports, CB_GETCURSEL, 0, 0) < 0) ::SendMessage(ports, CB_SETCURSEL, 0, 0);
  // 5.
  if (state == SE_STATE_MODIFIED) {
    // The edit field must be set before RefreshModes, whose UpdateData(TRUE) reads it back into
    // m_strMac. RefreshModes in turn comes before the access and segment fills, which ask for the
    // selected mode.
    m_strMac = std::string(le::get_text(m_entry, secentry::szMACAddr)).c_str();
    ::SetWindowText(Item(drelmax::IDC_CFG_MAC), m_strMac.operator const char*());
    RefreshModes();
    FillAccessTypes();
    FillSegments(m_entry, m_nSegmentType, m_nSegment);
    if (ModeTakesMac()) ::EnableWindow(Item(drelmax::IDC_CFG_MAC), TRUE);
  } else {
    ResetModes();
    FillSegments(m_entry, m_nSegmentType, m_nSegment);
  }
  // 6.
  UpdateData(TRUE);
}

// Leaves one item, the disabled mode with id 1. The full list comes back when the mode box gets
// the focus and OnCommand calls RefreshModes. Selecting by message raises no CBN_SELCHANGE, so
// callers update the dependent boxes themselves.
void CSecureCfgDialog::ResetModes() {
  HWND modes = Item(drelmax::IDC_CFG_MODE);
  ::EnableWindow(modes, TRUE);
  Empty(modes);
  AddItem(modes, LoadText(drelmax::IDS_DISABLED), 1);
  ::SendMessage(modes, CB_SETCURSEL, 0, 0);
}

void CSecureCfgDialog::FillModes(int filter) {
  HWND modes = Item(drelmax::IDC_CFG_MODE);
  Empty(modes);
  if (!m_pProfile) return;
  // The id starts at 0 and is handed back in on each call; a non-zero answer ends the list. Each
  // returned id becomes the item data that SelectedMode reads.
  WORD id = 0;
  CString name;
  while (m_pProfile->NextSecureType(filter, name, &id) == 0) AddItem(modes, name.operator const char*(), id);
}

void CSecureCfgDialog::RefreshModes() {
  UpdateData(TRUE);
  const LONG slot = SelectedData(drelmax::IDC_CFG_COMPONENT);
  const int host = m_pDevCfg && slot > 0 ? m_pDevCfg->IsHostSecureSlot(static_cast<WORD>(slot)) : 0;
  FillModes(host ? 1 : 0);
  HWND modes = Item(drelmax::IDC_CFG_MODE);
  // The selection follows the type name in m_entry. An empty name, or one that is not in the
  // refilled list, falls back to the first item.
  const std::string type(le::get_text(m_entry, secentry::szSecureType));
  LRESULT at = CB_ERR;
  if (!type.empty()) at = ::SendMessage(modes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(type.c_str()));
  ::SendMessage(modes, CB_SETCURSEL, static_cast<WPARAM>(at >= 0 ? at : 0), 0);
}

void CSecureCfgDialog::FillAccessTypes() {
  HWND access = Item(drelmax::IDC_CFG_ACCESS);
  Empty(access);
  if (!m_pProfile || m_pProfile->HasNodeAccessList(SelectedMode()) == 0) {
    ::EnableWindow(access, FALSE);
    return;
  }
  ::EnableWindow(access, TRUE);
  const std::string both = LoadText(drelmax::IDS_ACCESS_TYPES);
  // One resource string holds both texts, split at its first comma. The item data are the ids of
  // "nodeAllow" and "nodeNotAllow", which GetNodeBlock loads to get the agent's wording.
  const std::size_t comma = both.find(',');
  AddItem(access, both.substr(0, comma), static_cast<LONG>(drelmax::IDS_NODE_ALLOW));
  if (comma != std::string::npos) AddItem(access, both.substr(comma + 1), static_cast<LONG>(drelmax::IDS_NODE_NOT_ALLOW));
  ::SendMessage(access, CB_SETCURSEL, 0, 0);
}

// Returns 1 and leaves the box alone when the mode keeps no node list, otherwise 0. One signed
// number stands for type and segment: type 2 with segment 5 is looked up as -5, another type with
// segment 5 as 5, and 0 selects "All". An entry marked as added starts at "All".
int CSecureCfgDialog::FillSegments(const BYTE* entry, WORD segment_type, WORD segment) {
  if (!m_pProfile || m_pProfile->HasNodeAccessList(SelectedMode()) == 0) return 1;
  HWND segments = Item(drelmax::IDC_CFG_SEGMENT);
  ::EnableWindow(segments, TRUE);
  Empty(segments);
  AddItem(segments, LoadText(drelmax::IDS_ALL), 0);
  if (m_pDevCfg) m_pDevCfg->FillSegmentCombo(segments);
  short value = 0;
  if (!entry || le::get(entry, secentry::nEditMark) != SE_MARK_ADDED)
    value = static_cast<short>(segment_type == 2 ? -static_cast<short>(segment) : static_cast<short>(segment));
  if (value != 0 && m_pDevCfg) m_pDevCfg->SelectSegmentItem(segments, value);
  if (value == 0 || ::SendMessage(segments, CB_GETCURSEL, 0, 0) < 0) ::SendMessage(segments, CB_SETCURSEL, 0, 0);
  return 0;
}

WORD CSecureCfgDialog::GetEntryState() { return static_cast<WORD>(le::get(m_entry, secentry::nEntryState)); }
void CSecureCfgDialog::SetEntryState(WORD state) { le::put(m_entry, secentry::nEntryState, state); }
void CSecureCfgDialog::SetListRow(WORD row) { le::put(m_entry, secentry::nListRow, row); }
WORD CSecureCfgDialog::GetListRow() { return static_cast<WORD>(le::get(m_entry, secentry::nListRow)); }

// Returns a new block that this class does not keep or free, or an empty handle when memory runs
// out.
HGLOBAL CSecureCfgDialog::GetEntryBlock() {
  UpdateData(TRUE);
  const HGLOBAL h = hAllocMem(kPrivate, secentry::kSize, kFile, __LINE__);
  BYTE* e = h ? static_cast<BYTE*>(lpLockMem(h, kFile, __LINE__)) : nullptr;
  if (!e) {
    if (h) vFreeMem(h, kFile, __LINE__);
    return {};
  }
  // The whole entry is copied first so that fields without a control keep their values; the
  // control values then overwrite their own fields.
  std::memcpy(e, m_entry, secentry::kSize);
  const LONG slot = SelectedData(drelmax::IDC_CFG_COMPONENT);
  const LONG port = SelectedData(drelmax::IDC_CFG_PORT);
  le::put(e, secentry::nSlot, slot < 0 ? 0 : static_cast<DWORD>(slot));
  le::put(e, secentry::nPort, port < 0 ? 0 : static_cast<DWORD>(port));
  std::string location = m_strComponent.operator const char*();
  // The port text is added only for a real port: component "2" with port "5" gives "2 5", while
  // port data 0 leaves "2".
  if (port > 0) location += " " + std::string(m_strPort.operator const char*());
  le::put_text(e, secentry::szLocString, location.substr(0, secentry::szLocString.size - 1));
  std::string mac = m_strMac.operator const char*();
  // A MAC goes into the entry only when the mode works with a single one and the text is valid;
  // otherwise the field is emptied.
  if (!NormalizeMac(&mac) || !m_pProfile || !m_pProfile->UsesSingleMac(SelectedMode())) mac.clear();
  le::put_text(e, secentry::szMACAddr, mac);
  le::put_text(e, secentry::szSecureType, std::string(m_strMode.operator const char*()).substr(0, SP_NAME_MAX));
  le::put(e, secentry::nSecureTypeID, SelectedMode());
  vUnlockMem(h, kFile, __LINE__);
  // This changes m_entry only. The block was copied earlier and keeps the state the entry had
  // before.
  SetEntryState(SE_STATE_WIZARD);
  ::EnableWindow(Item(drelmax::IDC_CFG_ACCESS), FALSE);
  return h;
}

int CSecureCfgDialog::GetNodeBlock(HGLOBAL* block, char* access_enum, WORD* segment_type, WORD* segment,
                                   char* segment_text) {
  // The block is cleared up front, so callers can tell the outcomes apart: 1 means the mode has no
  // node list, 0 with an empty block means memory ran out, and 0 with a block is success. Only on
  // success are the other outputs written.
  if (block) *block = {};
  if (!m_pProfile || m_pProfile->HasNodeAccessList(SelectedMode()) == 0) return 1;
  UpdateData(TRUE);
  // 1.
  WORD selected = 0;
  const HGLOBAL picked = m_pShowNodes ? m_pShowNodes->GetSelectedNodes(&selected) : HGLOBAL{};
  std::string mac = m_strMac.operator const char*();
  if (!NormalizeMac(&mac)) mac.clear();
  // An upper limit, as records without a MAC are skipped later. Three selected nodes and a typed
  // MAC give 4 rows and an allocation of 5 records, so at least one record stays unwritten after
  // the last.
  const DWORD rows = selected + (mac.empty() ? 0u : 1u);
  // 2.
  const HGLOBAL h = hAllocMem(kPrivate, (rows + 1) * nodeinput::kSize, kFile, __LINE__);
  BYTE* out = h ? static_cast<BYTE*>(lpLockMem(h, kFile, __LINE__)) : nullptr;
  if (!out) {
    if (h) vFreeMem(h, kFile, __LINE__);
    if (picked) vFreeMem(picked, kFile, __LINE__);
    drelmax::ShowMessage(drelmax::IDS_NO_MEMORY_SHOW_NODES);
    return 0;
  }
  const std::string access = m_strAccess.operator const char*();
  std::size_t n = 0;
  if (picked) {
    // The guard's scope ends before picked is freed below. If the lock fails, data() is null and
    // the loop copies nothing.
    win::GlobalLockGuard g(picked);
    for (WORD i = 0; g.data() && i < selected; ++i) {
      const BYTE* r = g.data() + static_cast<std::size_t>(i) * shownode::kSize;
      const std::string_view node_mac = le::get_text(r, shownode::szMACAddr);
      // An empty record (a row that did not decode) is passed over.
      if (node_mac.empty()) continue;
      // The output index moves only for records that are kept, so skipped ones leave no gap.
      BYTE* row = out + n++ * nodeinput::kSize;
      le::put_text(row, nodeinput::szMACAddr, node_mac.substr(0, nodeinput::szMACAddr.size - 1));
      le::put_text(row, nodeinput::szAccessType, access.substr(0, nodeinput::szAccessType.size - 1));
      // The host name sits in the same field as the MAC, after its 12 digits and terminator, hence
      // the offset of 13.
      le::put_text(row, nodeinput::szHostName,
                   le::get_text(r, le::Field{shownode::szMACAddr.offset + 13, shownode::szMACAddr.size - 13})
                       .substr(0, nodeinput::szHostName.size - 1));
    }
  }
  if (!mac.empty()) {
    BYTE* row = out + n++ * nodeinput::kSize;
    le::put_text(row, nodeinput::szMACAddr, mac);
    le::put_text(row, nodeinput::szAccessType, access.substr(0, nodeinput::szAccessType.size - 1));
  }
  vUnlockMem(h, kFile, __LINE__);
  if (picked) vFreeMem(picked, kFile, __LINE__);
  // 3.
  if (access_enum) {
    // Here the agent's word is wanted, not the shown text: item data 2075 loads "nodeAllow". The
    // caller's buffer must have the size of nodeentry::szAccessEnum.
    const LONG id = SelectedData(drelmax::IDC_CFG_ACCESS);
    access_enum[0] = '\0';
    if (id > 0) LoadString(AfxGetResourceHandle(), static_cast<UINT>(id), access_enum, nodeentry::szAccessEnum.size);
  }
  if (segment_text)
    std::snprintf(segment_text, nodeentry::szSegString.size, "%s", std::string(m_strSegment.operator const char*()).c_str());
  // 4.
  DWORD s = 0;
  if (m_pDevCfg) m_pDevCfg->GetSelectedSegmentData(Item(drelmax::IDC_CFG_SEGMENT), &s);
  const short value = static_cast<short>(s);
  // Undoes the sign coding of FillSegments: -5 becomes type 2 and segment 5, 5 becomes type 1 and
  // segment 5, and 0 becomes type 3 and segment 0.
  if (segment_type) *segment_type = value == 0 ? 3 : value < 0 ? 2 : 1;
  if (segment) *segment = static_cast<WORD>(std::abs(value));
  if (block) *block = h;
  return 0;
}

void CSecureCfgDialog::OnAdd() {
  UpdateData(TRUE);
  std::string mac = m_strMac.operator const char*();
  // The MAC is checked only for modes that use one; for others the text passes as typed.
  if (ModeTakesMac() && !NormalizeMac(&mac)) {
    drelmax::ShowMessage(drelmax::IDS_BAD_MAC);
    return;
  }
  // The upper-cased text goes back into the field before the frame is told, because GetEntryBlock
  // and GetNodeBlock read the field again. SendMessage returns only after the frame has handled
  // the entry, and then the mode is locked.
  m_strMac = mac.c_str();
  ::SetWindowText(Item(drelmax::IDC_CFG_MAC), mac.c_str());
  if (m_pFrame) ::SendMessage(m_pFrame->m_hWnd, WM_KS_CFGDLG_ENTRY_CHANGE, 0, 0);
  ::EnableWindow(Item(drelmax::IDC_CFG_MODE), FALSE);
}

void CSecureCfgDialog::OnGetShowNodes() {
  UpdateData(TRUE);
  const std::string text = m_strTarget.operator const char*();
  if (text.empty()) return;
  // The typed address is parsed into a local, so asking another agent for nodes leaves m_target as
  // it was.
  NETADDR addr{};
  if (!bTextToAddr(&addr, text.c_str())) {
    drelmax::ShowMessage(drelmax::IDS_BAD_ADDRESS);
    return;
  }
  if (m_pShowNodes) m_pShowNodes->Validate(&addr);
}

void CSecureCfgDialog::OnModeHelp() {
  if (!m_pProfile) return;
  UpdateData(TRUE);
  const LONG slot = SelectedData(drelmax::IDC_CFG_COMPONENT);
  int filter = 1;
  if (slot > 0) filter = m_pDevCfg && m_pDevCfg->IsHostSecureSlot(static_cast<WORD>(slot)) ? 1 : 0;
  char name[SP_NAME_MAX + 1] = {};
  if (m_pProfile->RunSecureTypeDialog(name, filter, this) != IDOK) return;
  // The chosen name is stored in the entry first, since RefreshModes takes its selection from
  // there. Leaving the dialog without OK changes nothing.
  le::put_text(m_entry, secentry::szSecureType, name);
  RefreshModes();
  FillAccessTypes();
}

// A different port makes the MAC and mode on screen meaningless, so both are reset. The current
// and saved marks and states all get the same value, which leaves no difference between the two
// pairs.
void CSecureCfgDialog::OnPortChange() {
  m_strMac.Empty();
  ::SetWindowText(Item(drelmax::IDC_CFG_MAC), "");
  ResetModes();
  FillAccessTypes();
  for (const le::Field f : {secentry::nEditMark, secentry::nEntryState, secentry::nSavedEditMark,
                            secentry::nSavedEntryState})
    le::put(m_entry, f, 1);
}

void CSecureCfgDialog::OnComponentChange() {
  OnPortChange();
  HWND ports = Item(drelmax::IDC_CFG_PORT);
  Empty(ports);
  const LONG slot = SelectedData(drelmax::IDC_CFG_COMPONENT);
  // With "All" or no component the port list stays empty, and GetEntryBlock then writes port 0.
  if (m_pDevCfg && slot > 0) m_pDevCfg->FillPortCombo(ports, static_cast<WORD>(slot));
  ::SendMessage(ports, CB_SETCURSEL, 0, 0);
}

void CSecureCfgDialog::OnModeChange() {
  FillAccessTypes();
  FillSegments(m_entry, m_nSegmentType, m_nSegment);
  if (ModeTakesMac()) ::EnableWindow(Item(drelmax::IDC_CFG_MAC), TRUE);
}

BOOL CSecureCfgDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // The notification code is taken from the high word of lParam, with the control id in wParam.
  // The ids listed here answer TRUE for any code, so the base class does not see their other
  // notifications.
  const WORD code = HIWORD(static_cast<DWORD>(lParam));
  switch (id) {
    case drelmax::IDC_CFG_ADD:
      if (code == BN_CLICKED) OnAdd();
      return TRUE;
    case drelmax::IDC_CFG_HELP:
      if (code == BN_CLICKED && AfxGetApp()) AfxGetApp()->WinHelp(drelmax::HID_SECURE_CFG);
      return TRUE;
    case drelmax::IDC_CFG_GET_NODES:
      if (code == BN_CLICKED) OnGetShowNodes();
      return TRUE;
    case drelmax::IDC_CFG_MODE_HELP:
      if (code == BN_CLICKED) OnModeHelp();
      return TRUE;
    case drelmax::IDC_CFG_COMPONENT:
      if (code == CBN_SELCHANGE) OnComponentChange();
      return TRUE;
    case drelmax::IDC_CFG_PORT:
      if (code == CBN_SELCHANGE) OnPortChange();
      return TRUE;
    case drelmax::IDC_CFG_MODE:
      if (code == CBN_SELCHANGE) OnModeChange();
      if (code == CBN_SETFOCUS) RefreshModes();
      return TRUE;
    default:
      break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Cancel is turned into WM_CLOSE so that both ways out run the same cleanup in OnClose.
void CSecureCfgDialog::OnCancel() { PostMessage(WM_CLOSE); }

void CSecureCfgDialog::OnClose() {
  delete m_pShowNodes;
  m_pShowNodes = nullptr;
  // Posted, not sent, so the frame handles it after this method has finished with the window. The
  // check covers a frame window that is already gone.
  if (m_pFrame && ::IsWindow(m_pFrame->m_hWnd)) ::PostMessage(m_pFrame->m_hWnd, WM_KS_CFGDLG_DONE, 0, 0);
  // A dialog's own close would come back here as Cancel: the window goes now.
  DestroyWindow();
}

void CQ4SecureCfgDialog::StartEdit(CDevCfgProcess* worker, CQ7SecureProfile* profile, const BYTE* entry,
                                   WORD segment_type, WORD segment, WORD mode) {
  CSecureCfgDialog::StartEdit(worker, profile, entry, segment_type, segment, mode);
}

// A q4 agent keeps only the nodes allowed at a place: the one access type
// is shown and cannot be changed.
void CQ4SecureCfgDialog::FillAccessTypes() {
  HWND access = Item(drelmax::IDC_CFG_ACCESS);
  Empty(access);
  ::EnableWindow(access, FALSE);
  if (!m_pProfile || m_pProfile->HasNodeAccessList(SelectedMode()) == 0) return;
  // The user sees "Allowed", while the item data still leads GetNodeBlock to "nodeAllow".
  AddItem(access, LoadText(drelmax::IDS_ALLOWED), static_cast<LONG>(drelmax::IDS_NODE_ALLOW));
  ::SendMessage(access, CB_SETCURSEL, 0, 0);
}

int CQ4SecureCfgDialog::FillSegments(const BYTE*, WORD, WORD) {
  ::EnableWindow(Item(drelmax::IDC_CFG_SEGMENT), FALSE);
  // The same answer the base gives when there is no segment to choose.
  return 1;
}
