// The suite set-up shared by the benchmarks that run the programs' code
// against a simulated network: a fresh suite directory of shipped files
// pointed at the network's port, and the agents in the device store.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "include/builtins.h"
#include "include/corvan.h"
#include "include/plenor.h"
#include "include/varkel.h"

namespace bench {

// Makes DIR a fresh suite directory holding the named files of the source
// tree's etc/ (every one of them when the list is empty) and a corvan.ini
// whose agents answer on PORT; points CORVAN_DIR and CORVAN_MIBS_DIR at it
// and the source's MIBs, registers the built-in modules and loads the agent
// profiles. False, with the reason printed after WHO, when a step fails.
inline bool MakeSuite(const char* who, const std::string& src, const std::string& dir, int port,
                      const std::vector<std::string>& etc) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  if (etc.empty()) {
    for (const auto& f : fs::directory_iterator(src + "/etc", ec))
      fs::copy_file(f.path(), fs::path(dir) / f.path().filename(), fs::copy_options::overwrite_existing, ec);
  } else {
    for (const std::string& f : etc) fs::copy_file(src + "/etc/" + f, dir + "/" + f, ec);
  }
  if (ec) {
    std::fprintf(stderr, "%s: the suite directory %s: %s\n", who, dir.c_str(), ec.message().c_str());
    return false;
  }
  std::ofstream(dir + "/corvan.ini") << "[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" << port << "\n";
  setenv("CORVAN_DIR", dir.c_str(), 1);
  setenv("CORVAN_MIBS_DIR", (src + "/mibs").c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  suite::RegisterBuiltinModules();
  std::string error;
  if (varkel::ReloadAgentProfiles(&error) != VK_OK) {
    std::fprintf(stderr, "%s: agent profiles: %s\n", who, error.c_str());
    return false;
  }
  return true;
}

// Puts the agents at ADDRESSES into the device store, each named by its
// address, with the simulated network's communities; false when the store
// refuses one.
inline bool AddDevices(const std::vector<std::string>& addresses) {
  plenor::Db db;
  if (db.Open(plenor::DbPath()) != PL_OK) return false;
  for (const std::string& a : addresses) {
    plenor::Device d;
    bTextToAddr(&d.addr, a.c_str());
    d.name = a;
    d.read_community = "public";
    d.write_community = "private";
    d.timeout_ms = 3000;
    DWORD key = 0;
    if (db.Add(d, &key) != PL_OK) return false;
  }
  return true;
}

}  // namespace bench
