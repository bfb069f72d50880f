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

// The message arguments of the item messages: the string lParam points at
// (empty for null) and the signed 16-bit item index in wParam.
std::string ItemTextArg(LPARAM lParam);
int ItemIndexArg(WPARAM wParam);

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
  // Add / Insert with the message's lParam: the string it points at, or for
  // lists without strings the item data itself.
  int AddArg(LPARAM lParam);
  int InsertArg(int index, LPARAM lParam);
  bool Delete(int index);
  void Clear() { items_.clear(); }
  // The first item after `start` (-1: from the first), wrapping round, whose
  // text begins with `text` (exact: equals it), without regard to case; for
  // lists without strings, whose data equals `data`. -1 when none.
  int Find(int start, const std::string& text, DWORD data, bool exact) const;

  // The item operations both controls answer; -1 for an invalid index, which
  // each control reports as its own error value.
  // Copies the text with its terminating zero into `buf` and answers its
  // length; lists without strings copy the 4 bytes of item data and answer 4.
  // -1 also for a null `buf`.
  LRESULT CopyText(int i, char* buf) const;
  // The text length (4 for lists without strings).
  LRESULT TextLength(int i) const;
  LRESULT Data(int i) const;
  bool SetData(int i, DWORD data);

 private:
  std::vector<ListItem> items_;
};

}  // namespace win::detail
