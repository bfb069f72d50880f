// One call that registers every built-in suite module. See include/builtins.h.
#include "include/builtins.h"

#include "include/flomen.h"
#include "include/glyfset.h"
#include "include/kelpie.h"
#include "include/lexbank.h"
#include "include/rondel.h"
#include "include/transport.h"

namespace suite {

void RegisterBuiltinModules() {
  RegisterSerLinkModule();
  RegisterTpUdpModules();
  RegisterTpNipxModule();
  RegisterRondelModule();
  kelpie::RegisterKelpieModule();
  lexbank::RegisterLexbankModule();
  flomen::RegisterFlomenModule();
  glyfset::RegisterGlyfsetModule();
}

}  // namespace suite
