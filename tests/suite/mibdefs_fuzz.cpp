// libFuzzer target: the MIB definitions loader over a hostile file.
//
// The input is one definitions file, loaded after a small file of its own.
// A load either fails with "file:line: what" and leaves the definitions it
// had, or gives a registry whose every object is found by its name, every
// scalar and column by an instance of its OID, and whose fields fit the
// request block's records.
#include <cstdint>
#include <string>

#include "include/mibdefs.h"
#include "tests/common/fuzz.h"

namespace {

using corvan::fuzz::Check;

constexpr const char* kNodes = "node keepNode 1.3.9\nscalar keepMe keepNode.1 INTEGER read-only\n";

void CheckRegistry(const mib::Registry& r) {
  for (const auto& o : r.objects()) {
    Check(r.Find(o->name) == o.get(), "every object is found by its name");
    Check(o->oid.size() >= 2 && o->oid.size() <= 130, "an OID has 2 to 130 sub-identifiers");
    if (o->HasValue()) {
      std::vector<std::uint32_t> inst = o->oid;
      inst.push_back(0);
      const mib::Registry::OidMatch m = r.FindByOid(inst);
      Check(m.object == o.get() && m.instance.size() == 1, "a scalar or column is found by its instance");
      Check(o->value.type >= 1 && o->value.type <= 20 && o->value.size >= 1, "a value field has a type and a size");
      (void)mib::SyntaxName(o->syntax);
      for (const mib::Label& l : o->labels) Check(o->LabelValue(l.name) == l.value, "a label reads back");
    }
    if (o->kind == mib::Kind::kColumn) Check(o->table && o->table->kind == mib::Kind::kTable, "a column has a table");
    for (const mib::IndexPart& p : o->indexes)
      Check(p.object && p.offset + p.object->index.size <= mib::kInstRecSize, "an index field fits the record");
    (void)mib::OidToText(o->oid);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& suite = corvan::fuzz::ScratchSuite::Get();
  static const std::string nodes = suite.Write("nodes.mib", kNodes);
  const std::string path = suite.Write("fuzz.mib", {data, size});
  mib::Registry r;
  std::string error;
  Check(r.Load({nodes}, &error) == mib::kOk, "the nodes load");
  const int rc = r.Load({nodes, path}, &error);
  if (rc == mib::kOk) {
    Check(error.empty(), "a load that succeeds says nothing");
    CheckRegistry(r);
  } else {
    Check(rc == mib::kBadEntry, "a readable file is loaded or refused");
    Check(error.starts_with(path + ":") || error.starts_with(nodes + ":"), "an error names the file");
    Check(r.Find("keepMe") != nullptr, "a failed load keeps the definitions");
  }
  return 0;
}
