// List items of list boxes and combo boxes (listmodel.h).
#include "platform/win/listmodel.h"

namespace win::detail {

namespace {
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

int CompareItemText(const std::string& a, const std::string& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(fold(a[i])), y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int ListModel::Add(const std::string& text, DWORD data) {
  std::size_t at = items_.size();
  if (sorted) {
    at = 0;
    while (at < items_.size()) {
      const ListItem& it = items_[at];
      int c = has_strings ? CompareItemText(text, it.text) : (compare ? compare(data, it.data) : 1);
      if (c < 0) break;
      ++at;
    }
  }
  ListItem item;
  item.text = has_strings ? text : std::string();
  item.data = data;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), item);
  return static_cast<int>(at);
}

int ListModel::Insert(int index, const std::string& text, DWORD data) {
  if (index < -1 || index > Count()) return -1;
  std::size_t at = index < 0 ? items_.size() : static_cast<std::size_t>(index);
  ListItem item;
  item.text = has_strings ? text : std::string();
  item.data = data;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), item);
  return static_cast<int>(at);
}

bool ListModel::Delete(int index) {
  if (!Valid(index)) return false;
  items_.erase(items_.begin() + index);
  return true;
}

int ListModel::Find(int start, const std::string& text, DWORD data, bool exact) const {
  const int n = Count();
  if (n == 0) return -1;
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k) % n;
    const ListItem& it = items_[static_cast<std::size_t>(i)];
    if (!has_strings) {
      if (it.data == data) return i;
      continue;
    }
    if (exact ? CompareItemText(it.text, text) == 0
              : (it.text.size() >= text.size() && CompareItemText(it.text.substr(0, text.size()), text) == 0))
      return i;
  }
  return -1;
}

}  // namespace win::detail
