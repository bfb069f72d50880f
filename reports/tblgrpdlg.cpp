// CTableGroupDlg, the "Create Table Groups" dialog. See tblgrpdlg.h.
#include "reports/tblgrpdlg.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "include/corvan.h"
#include "include/trawlapi.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/msgmap.h"
#include "platform/afx/app.h"
#include "platform/win/codepage.h"
#include "platform/win/controls.h"
#include "platform/win/input.h"
#include "platform/win/module.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "reports/repini.h"
#include "reports/resource.h"

namespace reports {
namespace {

// Lets the user build named groups of statistics, held in one global memory block of m_nGroups
// fixed-size records; a null m_hGroups stands for no groups. The constructor copies the statistics
// from the caller's block, OnInitDialog fills the controls and loads the saved groups, and the
// command handlers then edit the records. The list of chosen items is only a working copy until a
// group is added or modified. Adding or deleting a group swaps in a new block, so no pointer into
// the old one may be kept across those calls. The saved groups are rewritten only in OnOK.
std::string Cut(std::string s, std::size_t n) {
  s.resize(win::FitText(s, n));
  return s;
}

// Case is ignored. An empty prefix fits any text, so OnAddGroup rules out an empty name before it
// calls this.
bool BeginsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

// The block is read and unlocked here but not freed. Names are copied into strings, so the dialog
// does not need the block once the constructor returns.
CTableGroupDlg::CTableGroupDlg(HGLOBAL block, CWnd* parent) : CDialog(IDD_TABLEGROUP, parent) {
  const BYTE* b = block ? static_cast<const BYTE*>(lpLockMem(block, __FILE__, __LINE__)) : nullptr;
  if (!b) return;
  const std::size_t size = GlobalSize(block);
  // A block too small for the header leaves the section and the statistics empty, yet still passes
  // through the unlock below.
  if (size >= trawl::kHeaderSize) {
    m_section = std::string(le::get_text(b, trawl::kBlkSection));
    m_nPredef = static_cast<int>(le::get(b, trawl::kBlkGroupCount));
    const WORD n = trawl::StatCount(b, size);
    for (WORD i = 0; i < n; ++i) {
      const BYTE* e = b + trawl::StatOffset(i);
      m_stats.push_back({std::string(le::get_text(e, trawl::kStatName)), static_cast<int>(le::get(e, trawl::kStatGroup))});
    }
  }
  vUnlockMem(block, __FILE__, __LINE__);
}

// The records stay in memory after the dialog closes, until this object is destroyed.
CTableGroupDlg::~CTableGroupDlg() {
  if (m_hGroups) vFreeMem(m_hGroups, __FILE__, __LINE__);
  m_hGroups = HGLOBAL{};
}

// Reads one entry of a list box, or of a combo box when combo is true. An index the control
// rejects gives an empty string, because the length comes back negative.
std::string CTableGroupDlg::Text(WORD id, int index, bool combo) const {
  HWND c = ::GetDlgItem(m_hWnd, id);
  const LRESULT len = ::SendMessage(c, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len < 0) return "";
  // The extra byte is for the terminating null, which the resize then drops: "Total" has length 5,
  // is read into 6 bytes and ends as 5.
  std::string text(static_cast<std::size_t>(len) + 1, '\0');
  ::SendMessage(c, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::vector<std::string> CTableGroupDlg::SelectedItems() const {
  std::vector<std::string> out;
  HWND list = ::GetDlgItem(m_hWnd, IDC_SELITEMS);
  const LRESULT n = ::SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) out.push_back(Text(IDC_SELITEMS, static_cast<int>(i), false));
  return out;
}

// Returns copies, so the lock ends with the call. Position in the vector equals record number,
// which FindRecord and OnUserGroupsSel depend on.
std::vector<CTableGroupDlg::Group> CTableGroupDlg::Groups() const {
  std::vector<Group> out;
  if (!m_hGroups) return out;
  win::GlobalLockGuard g(m_hGroups);
  for (int r = 0; r < m_nGroups; ++r) {
    const BYTE* rec = g.data() + static_cast<std::size_t>(r) * tg::kSize;
    Group grp{std::string(le::get_text(rec, tg::kName)), {}};
    const DWORD n = le::get(rec, tg::kCount);
    // The stored count is capped at kMaxItems, so a bad count cannot lead the loop past the item
    // slots.
    for (DWORD i = 0; i < n && i < tg::kMaxItems; ++i) grp.items.emplace_back(le::get_text(rec, tg::Item(i)));
    out.push_back(std::move(grp));
  }
  return out;
}

// The match is exact, including case, and the first of equal names wins. Returns -1 if there is
// none.
int CTableGroupDlg::FindRecord(const std::string& name) const {
  const std::vector<Group> all = Groups();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].name == name) return static_cast<int>(i);
  return -1;
}

// Allocates a block one record larger, copies the old records, writes the new one at the end and
// swaps the blocks. If the allocation fails, the old block and the count stay as they were.
BOOL CTableGroupDlg::AppendRecord(const std::string& name, const std::vector<std::string>& items) {
  const HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>((m_nGroups + 1) * tg::kSize), __FILE__, __LINE__);
  if (!h) {
    AfxMessageBox(IDS_NOMEM, MB_ICONSTOP);
    return FALSE;
  }
  {
    // The guards live in this inner scope so that both blocks are unlocked before the old one is
    // freed.
    win::GlobalLockGuard to(h);
    if (m_hGroups) {
      win::GlobalLockGuard from(m_hGroups);
      std::memcpy(to.data(), from.data(), static_cast<std::size_t>(m_nGroups) * tg::kSize);
    }
    BYTE* rec = to.data() + static_cast<std::size_t>(m_nGroups) * tg::kSize;
    le::put_text(rec, tg::kName, Cut(name, tg::kNameMax));
    // Items past kMaxItems are dropped, and n ends as the number really stored.
    std::size_t n = 0;
    for (; n < items.size() && n < tg::kMaxItems; ++n) le::put_text(rec, tg::Item(n), Cut(items[n], tg::kItemMax));
    le::put(rec, tg::kCount, static_cast<DWORD>(n));
  }
  if (m_hGroups) vFreeMem(m_hGroups, __FILE__, __LINE__);
  m_hGroups = h;
  ++m_nGroups;
  return TRUE;
}

BOOL CTableGroupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  RECT r;
  ::GetWindowRect(m_hWnd, &r);
  ::SetWindowPos(m_hWnd, HWND{}, (::GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ADDITEM), FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_DELITEM), FALSE);
  ::SendMessage(::GetDlgItem(m_hWnd, IDC_NEWNAME), EM_LIMITTEXT, tg::kTypedMax, 0);
  HWND all = ::GetDlgItem(m_hWnd, IDC_ALLITEMS);
  // Statistics in group 0 are not offered, and no predefined group shows them either, since those
  // are numbered from 1.
  for (const Stat& s : m_stats)
    if (s.group != 0) ::SendMessage(all, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.name.c_str()));
  HWND names = ::GetDlgItem(m_hWnd, IDC_GROUPNAMES);
  for (int g = 1; g <= m_nPredef; ++g) {
    // The largest int has 10 digits, so the text needs at most 17 bytes with its null.
    char text[24];
    std::snprintf(text, sizeof text, "Group %d", g);
    ::SendMessage(names, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  char buf[960];
  int count = 0;
  if (IniReadGroupNames(m_section.c_str(), buf, 390, &count) == RC_OK && count > 0) {
    HWND combo = ::GetDlgItem(m_hWnd, IDC_USERGROUPS);
    const std::vector<std::string> list = SplitList(buf);
    // Keeps the names as read, since the records hold them cut to kNameMax while the item keys are
    // looked up by the full name. made[i] belongs to record i, which needs the block to be empty
    // before this loop.
    std::vector<std::string> made;
    for (std::size_t i = 0; i < list.size() && static_cast<int>(i) < count; ++i) {
      const std::string name = Cut(list[i], tg::kNameMax);
      // When memory runs out, loading stops here, but the groups already made still get their
      // items below.
      if (!AppendRecord(name, {})) break;
      made.push_back(list[i]);
      ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // The items of each, read by the group's key as the file has it.
    for (std::size_t i = 0; i < made.size(); ++i) {
      // buf is reused here, as the names were already split into list. A group whose key cannot be
      // read stays in place with a count of 0, so later records keep their numbers.
      if (IniReadKey(m_section.c_str(), made[i].c_str(), buf, sizeof buf) != RC_OK) continue;
      std::vector<std::string> items = SplitList(buf);
      if (items.size() > tg::kMaxItems) items.resize(tg::kMaxItems);
      win::GlobalLockGuard g(m_hGroups);
      BYTE* rec = g.data() + i * tg::kSize;
      for (std::size_t k = 0; k < items.size(); ++k) le::put_text(rec, tg::Item(k), Cut(items[k], tg::kItemMax));
      le::put(rec, tg::kCount, static_cast<DWORD>(items.size()));
    }
  }
  return TRUE;
}

// Each control listed here returns TRUE whatever the notification, so the base class sees only the
// other ids.
BOOL CTableGroupDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const WORD id = static_cast<WORD>(wParam);
  // The 16-bit message layout is used: wParam carries the control id and the high word of lParam
  // the notification code.
  const WORD code = HIWORD(lParam);
  switch (id) {
    case IDC_ADDITEM:
      if (code == BN_CLICKED) OnAddItem();
      return TRUE;
    case IDC_DELITEM:
      if (code == BN_CLICKED) OnDeleteItem();
      return TRUE;
    case IDC_ADDALL:
      if (code == BN_CLICKED) OnAddAll();
      return TRUE;
    case IDC_ADDGROUP:
      if (code == BN_CLICKED) OnAddGroup();
      return TRUE;
    case IDC_DELGROUP:
      if (code == BN_CLICKED) OnDeleteGroup();
      return TRUE;
    case IDC_MODGROUP:
      if (code == BN_CLICKED) OnModifyGroup();
      return TRUE;
    case IDC_ALLITEMS:
      if (code == LBN_SELCHANGE) OnAllItemsSel();
      if (code == LBN_DBLCLK) OnAddItem();
      return TRUE;
    case IDC_SELITEMS:
      if (code == LBN_SELCHANGE) OnSelItemsSel();
      if (code == LBN_DBLCLK) OnDeleteItem();
      return TRUE;
    case IDC_GROUPNAMES:
      if (code == LBN_SELCHANGE) OnGroupNamesSel();
      return TRUE;
    case IDC_USERGROUPS:
      if (code == CBN_SELCHANGE) OnUserGroupsSel();
      return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CTableGroupDlg::OnAddItem() {
  HWND all = ::GetDlgItem(m_hWnd, IDC_ALLITEMS);
  const LRESULT sel = ::SendMessage(all, LB_GETCURSEL, 0, 0);
  if (sel < 0) return;
  // The name is cut before the comparison, so two names that differ only past the cut, or only in
  // case, count as the same item.
  const std::string item = Cut(Text(IDC_ALLITEMS, static_cast<int>(sel), false), tg::kItemMax);
  for (const std::string& have : SelectedItems())
    if (strcasecmp(have.c_str(), item.c_str()) == 0) return;
  ::SendMessage(::GetDlgItem(m_hWnd, IDC_SELITEMS), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

// Replaces the chosen items instead of adding to them, so no check for duplicates against the old
// list is needed.
void CTableGroupDlg::OnAddAll() {
  HWND sel = ::GetDlgItem(m_hWnd, IDC_SELITEMS);
  ::SendMessage(sel, LB_RESETCONTENT, 0, 0);
  for (const Stat& s : m_stats)
    if (s.group != 0) ::SendMessage(sel, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Cut(s.name, tg::kItemMax).c_str()));
}

// The button is not disabled after a deletion. A click with nothing selected gets a negative index
// and does nothing.
void CTableGroupDlg::OnDeleteItem() {
  HWND sel = ::GetDlgItem(m_hWnd, IDC_SELITEMS);
  const LRESULT i = ::SendMessage(sel, LB_GETCURSEL, 0, 0);
  if (i >= 0) ::SendMessage(sel, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
}

// Works as a pair with OnSelItemsSel: a selection in one list clears the other, so only the button
// that fits is enabled. LB_SETCURSEL sends no LBN_SELCHANGE, so the two do not call each other.
void CTableGroupDlg::OnAllItemsSel() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ADDITEM), TRUE);
  ::SendMessage(::GetDlgItem(m_hWnd, IDC_SELITEMS), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_DELITEM), FALSE);
}

void CTableGroupDlg::OnSelItemsSel() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_DELITEM), TRUE);
  ::SendMessage(::GetDlgItem(m_hWnd, IDC_ALLITEMS), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ADDITEM), FALSE);
}

void CTableGroupDlg::OnGroupNamesSel() {
  HWND items = ::GetDlgItem(m_hWnd, IDC_GROUPITEMS);
  ::SendMessage(items, LB_RESETCONTENT, 0, 0);
  const LRESULT sel = ::SendMessage(::GetDlgItem(m_hWnd, IDC_GROUPNAMES), LB_GETCURSEL, 0, 0);
  if (sel < 0) return;
  int group = 0;
  // The number is parsed from the text, not taken from the row, so it holds even in a sorted list
  // where "Group 10" comes before "Group 2".
  if (std::sscanf(Text(IDC_GROUPNAMES, static_cast<int>(sel), false).c_str(), "Group %d", &group) != 1) return;
  for (const Stat& s : m_stats)
    if (s.group == group) ::SendMessage(items, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.name.c_str()));
}

// The chosen items are cleared first, so they stay empty if no group is selected or its record is
// not found.
void CTableGroupDlg::OnUserGroupsSel() {
  HWND sel = ::GetDlgItem(m_hWnd, IDC_SELITEMS);
  ::SendMessage(sel, LB_RESETCONTENT, 0, 0);
  const LRESULT i = ::SendMessage(::GetDlgItem(m_hWnd, IDC_USERGROUPS), CB_GETCURSEL, 0, 0);
  if (i < 0) return;
  const std::string name = Text(IDC_USERGROUPS, static_cast<int>(i), true);
  const int r = FindRecord(name);
  if (r < 0) return;
  const std::vector<Group> groups = Groups();
  for (const std::string& item : groups[static_cast<std::size_t>(r)].items)
    ::SendMessage(sel, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

// Every check comes before AppendRecord, so a refused name or an empty item list changes neither
// the records nor the combo box.
void CTableGroupDlg::OnAddGroup() {
  const std::vector<std::string> items = SelectedItems();
  if (items.empty()) {
    AfxMessageBox(IDS_NO_ITEMS, MB_ICONINFORMATION);
    return;
  }
  ::GetWindowText(::GetDlgItem(m_hWnd, IDC_NEWNAME), m_szName, static_cast<int>(tg::kTypedMax + 1));
  const std::string name = m_szName;
  if (name.empty()) {
    AfxMessageBox(IDS_NO_GROUPNAME, MB_ICONINFORMATION);
    return;
  }
  const std::vector<Group> groups = Groups();
  // The new name is refused if an existing one begins with it: with "Sales" present, "sal" is
  // refused but "Sales2" passes.
  for (const Group& g : groups)
    if (BeginsWith(g.name, name)) {
      // fmt starts as zeros, so it is an empty string if the resource cannot be loaded.
      char fmt[128] = {}, text[160];
      ::LoadString(AfxGetResourceHandle(), IDS_GROUP_EXISTS, fmt, static_cast<int>(sizeof fmt));
      std::snprintf(text, sizeof text, fmt, name.c_str());
      AfxMessageBox(text, MB_ICONEXCLAMATION);
      return;
    }
  // What reports.ini could not give back the same is refused here, before
  // anything is lost on OK.
  if (!GroupNameStorable(name)) {
    AfxMessageBox(IDS_BAD_GROUPNAME, MB_ICONINFORMATION);
    return;
  }
  // Each name costs its length plus a comma, just as OnOK writes it: "Sales", "Costs" and a new
  // "Tax" take 6 + 6 + 4 = 16.
  std::size_t used = name.size() + 1;
  for (const Group& g : groups) used += g.name.size() + 1;
  if (used > kGroupNamesMax) {
    AfxMessageBox(IDS_NAMES_FULL, MB_ICONINFORMATION);
    return;
  }
  AppendRecord(name, items);
  HWND combo = ::GetDlgItem(m_hWnd, IDC_USERGROUPS);
  // The returned index is used because a sorted combo box may not put the name last. CB_SETCURSEL
  // sends no CBN_SELCHANGE, so the chosen items are not reloaded.
  const LRESULT at = ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void CTableGroupDlg::OnDeleteGroup() {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_USERGROUPS);
  const LRESULT sel = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
  const std::string name = sel >= 0 ? Text(IDC_USERGROUPS, static_cast<int>(sel), true) : "";
  if (name.empty()) {
    AfxMessageBox(IDS_NO_USERGROUP, MB_ICONINFORMATION);
    return;
  }
  const int r = FindRecord(name);
  if (r < 0) return;
  // The last group takes the whole block with it, which restores the null handle that means no
  // groups.
  if (m_nGroups == 1) {
    vFreeMem(m_hGroups, __FILE__, __LINE__);
    m_hGroups = HGLOBAL{};
    m_nGroups = 0;
  } else {
    // A failed allocation returns before anything is changed, so the record and its combo entry
    // both remain.
    const HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>((m_nGroups - 1) * tg::kSize), __FILE__, __LINE__);
    if (!h) {
      AfxMessageBox(IDS_NOMEM, MB_ICONSTOP);
      return;
    }
    {
      win::GlobalLockGuard to(h), from(m_hGroups);
      const std::size_t before = static_cast<std::size_t>(r) * tg::kSize;
      std::memcpy(to.data(), from.data(), before);
      // Closes the gap left by record r: with 4 records and r = 1, one is copied before it and 4 -
      // 1 - 1 = 2 after it. For the last record this copies nothing.
      std::memcpy(to.data() + before, from.data() + before + tg::kSize,
                  static_cast<std::size_t>(m_nGroups - r - 1) * tg::kSize);
    }
    vFreeMem(m_hGroups, __FILE__, __LINE__);
    m_hGroups = h;
    --m_nGroups;
  }
  const LRESULT at = ::SendMessage(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
  if (at >= 0) ::SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
}

// Rewrites the items inside the existing record. Records have a fixed size, so the block, the
// count and the group's name do not change.
void CTableGroupDlg::OnModifyGroup() {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_USERGROUPS);
  const LRESULT sel = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
  const std::string name = sel >= 0 ? Text(IDC_USERGROUPS, static_cast<int>(sel), true) : "";
  if (sel >= 0 && name.empty()) {
    AfxMessageBox(IDS_NO_USERGROUP, MB_ICONINFORMATION);
    return;
  }
  const std::vector<std::string> items = SelectedItems();
  if (items.empty()) {
    AfxMessageBox(IDS_MODIFIED_EMPTY, MB_ICONINFORMATION);
    return;
  }
  const int r = sel >= 0 ? FindRecord(name) : -1;
  if (r < 0) return;
  win::GlobalLockGuard g(m_hGroups);
  BYTE* rec = g.data() + static_cast<std::size_t>(r) * tg::kSize;
  // All slots are cleared first, so going from 5 items to 2 leaves no old text in the last 3.
  std::memset(rec + tg::kItems, 0, tg::kMaxItems * tg::kItemSize);
  std::size_t n = 0;
  for (; n < items.size() && n < tg::kMaxItems; ++n) le::put_text(rec, tg::Item(n), Cut(items[n], tg::kItemMax));
  le::put(rec, tg::kCount, static_cast<DWORD>(n));
}

void CTableGroupDlg::OnOK() {
  const char* section = m_section.c_str();
  // The old section goes first, so groups deleted in the dialog leave no keys behind.
  IniDeleteSection(section);
  std::string names;
  int written = 0;
  for (const Group& g : Groups()) {
    // The list stops at the first name that would pass the limit, and that group and those after
    // it are not written.
    if (names.size() + g.name.size() + 1 > kGroupNamesMax) break;
    names += g.name + ",";
    std::string value;
    for (const std::string& item : g.items) value += item + ",";
    IniWriteKey(section, g.name.c_str(), value.c_str());
    ++written;
  }
  // written counts just the names in the list, and OnInitDialog uses the count it reads back as a
  // bound on how many names it loads.
  IniWriteGroupList(section, written, names.c_str());
  EndDialog(IDOK);
}

}  // namespace reports
