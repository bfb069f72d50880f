// The "campus" network of the topology and load balance benchmarks: started
// from sim/gen.py's description, and the topology engine's requests for its
// domain.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "korvel/vlantopo.h"

namespace bench {

// A request of the topology engine for the "campus" domain.
inline TOPO_REQUEST CampusRequest(WORD bits, WORD abort, short global, TOPOCALLBACK done) {
  TOPO_REQUEST r;
  std::snprintf(r.szDomain, sizeof r.szDomain, "campus");
  r.wBits = bits;
  r.pfnDone = done;
  r.wAbort = abort;
  r.nGlobal = global;
  return r;
}

// Writes the "campus" network into RUN/campus and starts it with
// sim/simnet.sh on PORT, its run directory RUN. False, said after WHO, when
// it could not be written or started.
inline bool StartCampus(const char* who, const std::string& src, const std::string& run, int port) {
  namespace fs = std::filesystem;
  fs::remove_all(run + "/campus");
  if (Run({"/usr/bin/python3", src + "/sim/gen.py", "--campus", run + "/campus"}) != 0) {
    std::fprintf(stderr, "%s: sim/gen.py --campus failed\n", who);
    return false;
  }
  std::vector<std::string> start = {"bash", src + "/sim/simnet.sh", "start", "--run", run, "--port", std::to_string(port)};
  for (const auto& f : fs::directory_iterator(run + "/campus"))
    if (f.path().extension() == ".txt") start.push_back(f.path().string());
  if (Run(start) != 0) {
    std::fprintf(stderr, "%s: the simulated network did not start\n", who);
    return false;
  }
  return true;
}

}  // namespace bench
