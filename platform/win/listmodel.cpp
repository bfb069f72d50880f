// List items of list boxes and combo boxes (listmodel.h).
#include "platform/win/listmodel.h"

#include <cstring>

namespace win::detail {

namespace {
// Keeps list items in one vector, whose positions are the indices the controls report. AddArg and
// InsertArg turn a message's lParam into text or data for Add and Insert; Add searches for the
// sorted place, while Insert takes the index it is given. Invalid requests come back as -1 or
// false and leave the items unchanged.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// Only the letters A to Z are folded. Bytes compare as unsigned, so those above 0x7F come after
// ASCII, and a text comes before a longer one that begins with it.
int CompareItemText(const std::string& a, const std::string& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(fold(a[i])), y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string ItemTextArg(LPARAM lParam) {
  const char* s = reinterpret_cast<const char*>(lParam);
  return s ? std::string(s) : std::string();
}

// Only the low word counts and it is signed, so 0xFFFF is -1.
int ItemIndexArg(WPARAM wParam) { return static_cast<short>(static_cast<WORD>(wParam)); }

int ListModel::Add(const std::string& text, DWORD data) {
  std::size_t at = items_.size();
  if (sorted) {
    at = 0;
    while (at < items_.size()) {
      const ListItem& it = items_[at];
      int c = has_strings ? CompareItemText(text, it.text) : (compare ? compare(data, it.data) : 1);
      // Stops only at a greater item, which puts equal ones first: "b" added to "a", "B", "c" goes
      // to index 2.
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
  // An index equal to Count() is allowed and appends.
  if (index < -1 || index > Count()) return -1;
  std::size_t at = index < 0 ? items_.size() : static_cast<std::size_t>(index);
  ListItem item;
  item.text = has_strings ? text : std::string();
  item.data = data;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), item);
  return static_cast<int>(at);
}

int ListModel::AddArg(LPARAM lParam) {
  // Without strings lParam is a plain value and must not be followed as a pointer.
  return Add(ItemTextArg(has_strings ? lParam : 0), static_cast<DWORD>(has_strings ? 0 : lParam));
}

int ListModel::InsertArg(int index, LPARAM lParam) {
  return Insert(index, ItemTextArg(has_strings ? lParam : 0), static_cast<DWORD>(has_strings ? 0 : lParam));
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
  // The start item is tried last: with 3 items and start 1 the order is 2, 0, 1.
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k) % n;
    const ListItem& it = items_[static_cast<std::size_t>(i)];
    if (!has_strings) {
      if (it.data == data) return i;
      continue;
    }
    // An empty text begins every item, so a prefix search for it answers the first item tried.
    if (exact ? CompareItemText(it.text, text) == 0
              : (it.text.size() >= text.size() && CompareItemText(it.text.substr(0, text.size()), text) == 0))
      return i;
  }
  return -1;
}

LRESULT ListModel::CopyText(int i, char* buf) const {
  if (!Valid(i) || !buf) return -1;
  if (!has_strings) {
    const DWORD d = At(i).data;
    std::memcpy(buf, &d, sizeof d);
    return sizeof d;
  }
  const std::string& t = At(i).text;
  // No buffer size is passed, so the caller must provide TextLength(i) + 1 bytes.
  std::memcpy(buf, t.c_str(), t.size() + 1);
  return static_cast<LRESULT>(t.size());
}

LRESULT ListModel::TextLength(int i) const {
  if (!Valid(i)) return -1;
  return has_strings ? static_cast<LRESULT>(At(i).text.size()) : 4;
}

LRESULT ListModel::Data(int i) const { return Valid(i) ? static_cast<LRESULT>(At(i).data) : -1; }

bool ListModel::SetData(int i, DWORD data) {
  if (!Valid(i)) return false;
  At(i).data = data;
  return true;
}

}  // namespace win::detail
