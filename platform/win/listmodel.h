// The items of a list box or of a combo box's list: text, item data and
// selection marks, kept in order (sorted when the control asks for it).
// For listbox.cpp and combobox.cpp only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/windef.h"

namespace win::detail {

struct ListItem {
  std::string text;
  DWORD data = 0;
  bool selected = false;
  UINT height = 0;  // owner-drawn variable height
};

// Case-insensitive order of two item texts, as the platform sorts lists.
int CompareItemText(const std::string& a, const std::string& b);

class ListModel {
 public:
  // Owner-drawn lists without strings keep only item data; their sorting
  // asks the owner (WM_COMPAREITEM) through `compare` (-1, 0 or 1).
  bool has_strings = true;
  bool sorted = false;
  std::function<int(DWORD, DWORD)> compare;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  ListItem& At(int i) { return items_[static_cast<std::size_t>(i)]; }
  const ListItem& At(int i) const { return items_[static_cast<std::size_t>(i)]; }
  // The new item's index: in sorted place (after equal ones), or at the end.
  int Add(const std::string& text, DWORD data);
  // At index (-1: the end); -1 for an index past the end.
  int Insert(int index, const std::string& text, DWORD data);
  bool Delete(int index);
  void Clear() { items_.clear(); }
  // The first item after `start` (-1: from the first), wrapping round, whose
  // text begins with `text` (exact: equals it), without regard to case; for
  // lists without strings, whose data equals `data`. -1 when none.
  int Find(int start, const std::string& text, DWORD data, bool exact) const;

 private:
  std::vector<ListItem> items_;
};

}  // namespace win::detail
