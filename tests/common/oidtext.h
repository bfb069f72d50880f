// Dotted OID text ("1.3.6.1.2.1") to its arcs, for tables of test cases that
// name objects by their numbers. Header-only; the text is the test's own and
// is taken to be well formed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvan::test {

inline std::vector<std::uint32_t> Oid(std::string_view text) {
  std::vector<std::uint32_t> v;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t dot = text.find('.', pos);
    if (dot == std::string_view::npos) dot = text.size();
    v.push_back(static_cast<std::uint32_t>(std::stoul(std::string(text.substr(pos, dot - pos)))));
    pos = dot + 1;
  }
  return v;
}

}  // namespace corvan::test
