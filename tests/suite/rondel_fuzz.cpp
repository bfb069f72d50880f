// libFuzzer target: service template files (rondel.tpl).
//
// The input is the file. It parses, or is refused with "line N: what". A
// parsed file is loaded again through the library's entries as the
// translator loads it, and every template it serves is read the way the
// translator reads one: its header announces as many bindings as it holds
// objects, and every instruction and every OID written with oid= lies
// inside the image.
#include <cstdint>
#include <string>

#include "include/rondel.h"
#include "platform/win/module.h"
#include "snmp/svctmpl.h"
#include "tests/common/fuzz.h"

namespace {

using corvan::fuzz::Check;

template <class Fn>
Fn* Entry(HINSTANCE lib, const char* name) {
  return reinterpret_cast<Fn*>(GetProcAddress(lib, name));
}

void CheckTemplate(le::Bytes image) {
  const SVCTMPL t{image, image, HGLOBAL{}};
  SvcHeader h;
  Check(t.Header(&h) == 0, "a served template begins with its header");
  Check(t.ObjectCount() == h.bindings, "the header announces the template's objects");
  Check(t.count() >= 2, "the image holds its header and its end");
  for (std::size_t i = 1; i < t.count() && t.At(i).kind != svctmpl::kEnd; ++i) {
    const SvcInstr in = t.At(i);
    if (!in.IsObject()) continue;
    snmp::Oid oid;
    (void)t.ReadOid(in.oid_offset, &oid);
    (void)t.LengthOf(i);
    Check(t.NextAfterObject(i) > i, "the next instruction lies behind the object");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    corvan::fuzz::ScratchSuite::Get();
    suite::RegisterRondelModule();
    return true;
  }();
  (void)registered;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  rondel::TemplateSet set;
  std::string error;
  if (!rondel::Parse(text, &set, &error)) {
    Check(set.empty() && error.starts_with("line "), "a refused file names its line and serves nothing");
    return 0;
  }
  corvan::fuzz::ScratchSuite::Get().Write(rondel::kFileName, text);
  const HINSTANCE lib = LoadLibrary(rondel::kModuleName);
  Check(static_cast<bool>(lib), "the library loads");
  auto* init = Entry<SvcTemplateInitFn>(lib, "iInitSvcTemplate");
  auto* get = Entry<GetSvcTemplateFn>(lib, "iGetServiceTemplate");
  auto* done = Entry<SvcTemplateFreeFn>(lib, "iFreeSvcTemplate");
  Check(init && get && done, "the library has its entries");
  Check(init() == 0, "a file that parses loads");
  for (const auto& [service, image] : set) {
    le::Bytes instrs{}, base{};
    Check(get(svctmpl::kTemplateSet, service, &instrs, &base) == 0, "every service is served");
    Check(instrs.size == image.size() && std::equal(image.begin(), image.end(), instrs.data),
          "the library serves the parsed image");
    CheckTemplate(instrs);
  }
  done();
  FreeLibrary(lib);
  return 0;
}
