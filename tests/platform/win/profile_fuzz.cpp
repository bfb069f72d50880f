// libFuzzer target: INI profiles over a hostile file.
//
// The input is the whole file. Every section and key it lists (the first
// 40) is read as a value (whole, and cut to small buffers, which must give a prefix of the
// whole with a NUL) and as a number. Then one key is set and removed again,
// in a section of the file and in a new one: the key reads back as written,
// and every other value of the file reads as before.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/profile.h"
#include "tests/common/fuzz.h"

namespace {

using corvan::fuzz::Check;
using Values = std::map<std::pair<std::string, std::string>, std::string>;

// One buffer for every read: the lists and values of a fuzzed file are
// short, and a fresh 64 KiB block per read is most of a run's time.
std::vector<char>& Buffer() {
  static std::vector<char> buf(1 << 16);
  return buf;
}

std::vector<std::string> List(const char* section, const std::string& file) {
  std::vector<char>& buf = Buffer();
  const DWORD n = GetPrivateProfileString(section, nullptr, "", buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
  Check(n + 1 < buf.size() && buf[n] == '\0' && buf[n == 0 ? 1 : n - 1] == '\0', "a list ends in two NULs");
  std::vector<std::string> out;
  for (std::size_t at = 0; at < n;) {
    const std::string name(buf.data() + at);
    out.push_back(name);
    at += name.size() + 1;
  }
  return out;
}

std::string Read(const std::string& section, const std::string& key, const std::string& file) {
  std::vector<char>& buf = Buffer();
  const DWORD n = GetPrivateProfileString(section.c_str(), key.c_str(), "(none)", buf.data(),
                                          static_cast<DWORD>(buf.size()), file.c_str());
  Check(n < buf.size() && buf[n] == '\0', "a value ends in a NUL");
  const std::string whole(buf.data(), n);
  for (DWORD size : {1u, 3u}) {
    char small[4];
    const DWORD m = GetPrivateProfileString(section.c_str(), key.c_str(), "(none)", small, size, file.c_str());
    Check(m < size && small[m] == '\0' && whole.compare(0, m, small, m) == 0, "a cut value is a prefix of the whole");
  }
  (void)GetPrivateProfileInt(section.c_str(), key.c_str(), -1, file.c_str());
  return whole;
}

// The values of the first 40 keys: each read opens and parses the file
// again, and more keys find nothing new.
Values ReadAll(const std::string& file) {
  Values v;
  for (const std::string& s : List(nullptr, file))
    for (const std::string& k : List(s.c_str(), file)) {
      if (v.size() == 40) return v;
      v[{s, k}] = Read(s, k, file);
    }
  return v;
}

// Sets section/key, checks the file, removes the key again.
void SetAndRemove(const std::string& section, const Values& before, const std::string& file) {
  const std::string key = "FuzzKey", value = "a value=with [brackets] ;and more";
  if (!WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str())) return;
  Check(Read(section, key, file) == value, "a key reads back as written");
  for (const auto& [name, v] : before) {
    if (name.first == section || name.second == key) continue;
    Check(Read(name.first, name.second, file) == v, "a write leaves the other values as they were");
  }
  Check(WritePrivateProfileString(section.c_str(), key.c_str(), nullptr, file.c_str()), "a key is removed");
  Check(Read(section, key, file) == "(none)", "a removed key reads as missing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = corvan::fuzz::ScratchSuite::Get().Write("fuzz.ini", {data, size});
  const Values before = ReadAll(file);
  const std::vector<std::string> sections = List(nullptr, file);
  if (!sections.empty()) SetAndRemove(sections.front(), before, file);
  SetAndRemove("Fuzz Section", before, file);
  return 0;
}
