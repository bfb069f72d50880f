// A scoped temporary suite directory for tests: made under the system's
// temporary directory, pointed to by CORVAN_DIR while it lives, filled with
// copies of the shipped etc/ files and a corvan.ini as a test needs, and
// removed (CORVAN_DIR restored to what it was) when it goes. Header-only;
// the tests that run programs of the suite on a fresh directory use it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/common/files.h"

namespace corvan::test {

class TempSuite {
 public:
  TempSuite() = default;
  TempSuite(const TempSuite&) = delete;
  TempSuite& operator=(const TempSuite&) = delete;
  ~TempSuite() {
    if (dir_.empty()) return;
    if (saved_) {
      setenv("CORVAN_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("CORVAN_DIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Makes the directory from `name`, a mkdtemp template ("kelpie-XXXXXX"),
  // and sets CORVAN_DIR to it. A failure is fatal to the calling test (wrap
  // the call in ASSERT_NO_FATAL_FAILURE).
  void Make(const std::string& name) {
    const std::filesystem::path made = MakeTempDir(name);
    ASSERT_FALSE(made.empty()) << "no temporary directory " << name;
    dir_ = made.string();
    if (const char* old = std::getenv("CORVAN_DIR")) saved_ = old;
    setenv("CORVAN_DIR", dir_.c_str(), 1);
  }

  // Copies the shipped $CORVAN_SOURCE_DIR/etc/<file> into the directory.
  void CopyShipped(const std::string& file) {
    const char* src = std::getenv("CORVAN_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::filesystem::copy_file(std::string(src) + "/etc/" + file, dir_ + "/" + file);
  }

  // Writes corvan.ini with this text.
  void WriteCorvanIni(const std::string& text) const { std::ofstream(dir_ + "/corvan.ini") << text; }

  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::optional<std::string> saved_;
};

}  // namespace corvan::test
