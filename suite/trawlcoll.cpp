// PLACEHOLDER until the shared SNMP client lands.
#include "include/trawlcoll.h"
#include "include/trawlapi.h"
namespace trawl {
struct Collector::Impl {};
Collector::Collector() : impl_(nullptr) {}
Collector::~Collector() = default;
int Collector::Start(DWORD, std::ostream*) { return TR_RC_STORE; }
void Collector::Stop() {}
bool Collector::Running() const { return false; }
int Collector::Polls() const { return 0; }
int Collector::Stored() const { return 0; }
int RunCollector() { return 1; }
}  // namespace trawl
