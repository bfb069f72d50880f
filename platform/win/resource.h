// Resource names and the tables of resources compiled in as C++ data.
//
// The programs name a resource by a number (MAKEINTRESOURCE(id), an integer
// in the name pointer) or by a string; "#123" names the number 123. Dialog
// templates (dialog.h), menus and accelerator tables (menu.h) and cursors
// (cursor.h) are registered in code under a module handle and a name, as the
// string tables are (module.h), and looked up by the Load / Create calls.
// Names match without regard to case. One thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/win/windef.h"

// The number id as a name pointer, and the test for one.
inline const char* MAKEINTRESOURCE(UINT id) {
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id & 0xFFFFu));
}
inline bool IS_INTRESOURCE(const char* name) { return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFFu; }

namespace win {

// A resource name as a key: "#123" for a number, else the name upper-cased.
// Null (or MAKEINTRESOURCE(0)) gives "".
std::string ResourceKey(const char* name);
inline std::string ResourceKey(UINT id) { return ResourceKey(MAKEINTRESOURCE(id)); }
// The name as text: "#123" for a number, else the name as given.
std::string ResourceNameText(const char* name);

// Resources of one kind by (module, name).
template <class T>
class ResourceTable {
 public:
  void Add(HINSTANCE module, const char* name, T value) {
    items_[{module.raw(), ResourceKey(name)}] = std::move(value);
  }
  const T* Find(HINSTANCE module, const char* name) const {
    auto it = items_.find({module.raw(), ResourceKey(name)});
    return it == items_.end() ? nullptr : &it->second;
  }
  bool Remove(HINSTANCE module, const char* name) { return items_.erase({module.raw(), ResourceKey(name)}) != 0; }

 private:
  std::map<std::pair<WORD, std::string>, T> items_;
};

}  // namespace win
