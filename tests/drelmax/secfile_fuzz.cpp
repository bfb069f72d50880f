// libFuzzer target: .sec files as File > Load reads them.
//
// The input is the file, checked against one device (the header below) and
// the shipped profile of its agent family. A file is refused with a
// sentence, or loads; what loads is put into the tables as the frame does
// and written again, and the written file must load and write again as it
// is.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drelmax/secfile.h"
#include "drelmax/secprof.h"
#include "drelmax/sectable.h"
#include "include/builtins.h"
#include "tests/common/fuzz.h"

namespace {

using corvan::fuzz::Check;

const secfile::Header kHeader{"127.0.0.21", 1, "Q700", "3.2"};

CQ7SecureProfile& Profile() {
  static CQ7SecureProfile* p = [] {
    corvan::fuzz::ScratchSuite::Get().CopyShipped("drelmax.ini");
    suite::RegisterBuiltinModules();
    return new CQ7SecureProfile;
  }();
  return *p;
}

// The tables as LoadSecFile fills them.
bool Fill(const secfile::Loaded& loaded, CSecureTables* t) {
  if (!t->AllocNodeTable(static_cast<WORD>(loaded.nodes.size() + 4))) return false;
  for (const std::vector<BYTE>& n : loaded.nodes) std::memcpy(t->Node(t->nodes().count++), n.data(), nodeentry::kSize);
  for (const std::vector<BYTE>& e : loaded.entries)
    if (t->AppendEntry(e.data()) < 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  secfile::Loaded loaded;
  const std::string fault = secfile::Parse(text, kHeader, &Profile(), &loaded);
  if (!fault.empty()) {
    Check(loaded.entries.empty() && loaded.nodes.empty(), "a refused file hands nothing over");
    return 0;
  }
  for (const auto& e : loaded.entries) Check(e.size() == secentry::kSize, "an entry record has its size");
  for (const auto& n : loaded.nodes) Check(n.size() == nodeentry::kSize, "a node record has its size");
  CSecureTables tables;
  if (!Fill(loaded, &tables)) return 0;
  const std::string again = secfile::Format(kHeader, tables);
  secfile::Loaded reloaded;
  Check(secfile::Parse(again, kHeader, &Profile(), &reloaded).empty(), "a written file loads");
  // The writer turns control characters into blanks; after that a file
  // reads and writes as it is.
  CSecureTables tables2;
  Check(Fill(reloaded, &tables2), "the reloaded records fit the tables");
  Check(secfile::Format(kHeader, tables2) == again, "a written file loads and writes as it was");
  return 0;
}
