// CTableGroupDlg: dialog 1015 "Create Table Groups", where the user builds
// named lists of statistics (user-defined table groups) for the shown
// collection and sees the predefined groups of its data block. It works on
// a private copy of the section's groups (TABLEGROUP records in one global
// block) and writes reports.ini only on OK. The section name, the
// statistics and their group numbers are copied from the block when the
// dialog is made: it keeps no lock, so the block may be replaced while the
// dialog is open. One thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/win/le.h"

namespace reports {

// TABLEGROUP (948 bytes): the group name (16), the number of items, 31
// statistic names of 30 bytes.
namespace tg {
constexpr le::Field kName{0, 16};
constexpr le::Field kCount{16, 2};
constexpr std::size_t kItems = 18;
constexpr std::size_t kItemSize = 30;
constexpr std::size_t kMaxItems = 31;
constexpr std::size_t kSize = kItems + kMaxItems * kItemSize;
static_assert(kSize == 948, "TABLEGROUP");
constexpr le::Field Item(std::size_t i) { return le::Field{kItems + i * kItemSize, kItemSize}; }
constexpr std::size_t kTypedMax = 14;  // a name as typed
constexpr std::size_t kNameMax = 15;   // a name from the file
constexpr std::size_t kItemMax = 29;
}  // namespace tg

class CTableGroupDlg : public CDialog {
 public:
  CTableGroupDlg(HGLOBAL block, CWnd* parent = nullptr);
  ~CTableGroupDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The records as they stand (tests): name and items of each.
  struct Group {
    std::string name;
    std::vector<std::string> items;
  };
  std::vector<Group> Groups() const;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void OnAddItem();
  void OnAddAll();
  void OnDeleteItem();
  void OnAllItemsSel();
  void OnSelItemsSel();
  void OnGroupNamesSel();
  void OnUserGroupsSel();
  void OnAddGroup();
  void OnDeleteGroup();
  void OnModifyGroup();

  // Appends a record: FALSE (REP-001 shown) when there is no memory.
  BOOL AppendRecord(const std::string& name, const std::vector<std::string>& items);
  // The index of the record of that name, -1 for none.
  int FindRecord(const std::string& name) const;
  std::vector<std::string> SelectedItems() const;
  std::string Text(WORD id, int index, bool combo) const;

  char m_szName[16] = {};  // the typed group name
  std::string m_section;
  struct Stat {
    std::string name;
    int group;
  };
  std::vector<Stat> m_stats;
  int m_nPredef = 0;
  int m_nGroups = 0;       // user group records
  HGLOBAL m_hGroups{};     // the TABLEGROUP records, 0 when none
};

}  // namespace reports
