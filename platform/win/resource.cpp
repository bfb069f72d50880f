// Resource names: number ids and strings, as keys and as text.
#include "platform/win/resource.h"

namespace win {

std::string ResourceKey(const char* name) {
  if (IS_INTRESOURCE(name)) {
    auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    return id ? "#" + std::to_string(id) : std::string();
  }
  std::string k(name);
  if (k.size() > 1 && k[0] == '#') {
    // "#0123" and "#123" are the same number.
    std::size_t i = 1;
    while (i + 1 < k.size() && k[i] == '0') ++i;
    bool digits = true;
    for (std::size_t j = i; j < k.size(); ++j) digits = digits && k[j] >= '0' && k[j] <= '9';
    if (digits) return "#" + k.substr(i);
  }
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return k;
}

std::string ResourceNameText(const char* name) {
  if (IS_INTRESOURCE(name)) return ResourceKey(name);
  return name;
}

}  // namespace win
