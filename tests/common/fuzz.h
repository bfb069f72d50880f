// What the libFuzzer targets share: a suite directory of the process's own
// (made once, on /dev/shm when there is one, pointed to by CORVAN_DIR and
// removed at exit), whole files written into it, the shipped etc/ files
// copied there, a check that stops the run when a property fails, the
// null host's record forgotten after each input, and a check that an
// input's run left no global memory block behind.
// Header-only and without GoogleTest: a target is its own program.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/win/nullhost.h"
#include "platform/win/gdi.h"
#include "platform/win/memory.h"

namespace corvan::fuzz {

// A failed property ends the run as a crash, with the input kept.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

class ScratchSuite {
 public:
  // The process's suite directory, made on first use.
  static ScratchSuite& Get() {
    static ScratchSuite* s = new ScratchSuite;  // never destroyed: the exit handler below uses it
    return *s;
  }
  const std::string& dir() const { return dir_; }
  std::string Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

  // Replaces file `name` of the directory with these bytes; its path.
  std::string Write(std::string_view name, std::span<const std::uint8_t> bytes) const {
    return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::string Write(std::string_view name, std::string_view text) const {
    const std::string p = Path(name);
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    return p;
  }
  // Copies the shipped $CORVAN_SOURCE_DIR/etc/<file> into the directory.
  void CopyShipped(std::string_view file) const {
    std::filesystem::copy_file(SourceDir() + "/etc/" + std::string(file), Path(file),
                               std::filesystem::copy_options::overwrite_existing);
  }
  static std::string SourceDir() {
    const char* s = std::getenv("CORVAN_SOURCE_DIR");
    Check(s && *s, "CORVAN_SOURCE_DIR is set (run the target through CTest, or set it)");
    return s;
  }

 private:
  ScratchSuite() {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "corvan-fuzz-XXXXXX").string();
    Check(::mkdtemp(tmpl.data()) != nullptr, "the scratch suite directory is made");
    dir_ = tmpl;
    ::setenv("CORVAN_DIR", dir_.c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Get().dir_, ec);
    });
  }
  std::string dir_;
};

// Forgets what the null host recorded (debug output, message boxes) and
// what was drawn when the input's run ends: a record that grows from input
// to input makes libFuzzer look for leaks after every input, which is most
// of a run.
class ForgetRecords {
 public:
  ForgetRecords() = default;
  ForgetRecords(const ForgetRecords&) = delete;
  ForgetRecords& operator=(const ForgetRecords&) = delete;
  ~ForgetRecords() {
    win::TheNullHost().Reset();
    win::ForgetWindowRecordings();
  }
};

// The global memory blocks made since it was made must all be gone by
// Check(): the leak report names their allocating file and line.
class BlocksKept {
 public:
  BlocksKept() {
    for (const win::BlockInfo& b : win::GlobalBlocks()) before_.insert(b.handle.raw());
  }
  void Check(const char* what) const {
    std::vector<win::BlockInfo> left;
    for (const win::BlockInfo& b : win::GlobalBlocks())
      if (!before_.count(b.handle.raw())) left.push_back(b);
    if (!left.empty()) std::fprintf(stderr, "%s", win::GlobalLeakReport(left).c_str());
    fuzz::Check(left.empty(), what);
  }

 private:
  std::set<WORD> before_;
};

}  // namespace corvan::fuzz
