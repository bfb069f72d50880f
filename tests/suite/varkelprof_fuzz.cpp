// libFuzzer target: the agent profile file (profiles.ini).
//
// The input is the file, read against the shipped MIB definitions. It is
// refused with "profiles.ini: [section] key: what", or gives a table in
// which every profile is found by its id, an agent whose sysObjectID lies
// under a profile's gets the profile of the longest such prefix, and the
// objects a profile serves are those under its subtrees.
#include <cstdint>
#include <string>

#include "include/mibdefs.h"
#include "include/varkel.h"
#include "tests/common/fuzz.h"

namespace {

using corvan::fuzz::Check;

const mib::Registry& Defs() {
  static const mib::Registry* r = [] {
    auto* reg = new mib::Registry;
    const std::string dir = corvan::fuzz::ScratchSuite::SourceDir() + "/mibs";
    std::string error;
    Check(reg->Load(mib::MibFiles(dir), &error) == mib::kOk, "the shipped definitions load");
    return reg;
  }();
  return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const mib::Registry& defs = Defs();
  const std::string path = corvan::fuzz::ScratchSuite::Get().Write("profiles.ini", {data, size});
  varkel::ProfileTable table;
  std::string error;
  if (table.Load(path, defs, &error) != VK_OK) {
    Check(error.starts_with("profiles.ini: ["), "a refused file names the section");
    Check(table.profiles().empty(), "a refused file gives no profiles");
    return 0;
  }
  DWORD last = 0;
  for (const varkel::ProfileDef& p : table.profiles()) {
    Check(p.id > last, "profiles are in id order, each id once");
    last = p.id;
    Check(table.Find(p.id) == &p, "a profile is found by its id");
    Check(!p.type_name.empty(), "a profile has a type name");
    Check(p.subtrees.size() == p.entries.size(), "each object entry has its subtree");
    if (!p.sys_object_id.empty()) {
      std::vector<std::uint32_t> agent = p.sys_object_id;
      agent.push_back(7);
      const varkel::ProfileDef* m = table.MatchObjectId(agent);
      Check(m && m->sys_object_id.size() >= p.sys_object_id.size() &&
                std::equal(m->sys_object_id.begin(), m->sys_object_id.end(), agent.begin()),
            "an agent gets the profile of its longest prefix");
    }
    for (std::size_t i = 0; i < defs.objects().size(); i += 17) (void)p.Has(*defs.objects()[i]);
  }
  return 0;
}
