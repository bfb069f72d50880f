// Whole-file reading and writing for tests that compare or prepare files
// byte for byte (binary mode, no newline translation), and fresh temporary
// directories. Header-only.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace corvan::test {

// The whole content of file `p`; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces file `p` with `content`.
inline void WriteFile(const std::filesystem::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

// Makes a fresh directory from `name`, a mkdtemp template ("trap-XXXXXX"),
// in the system's temporary directory ($TMPDIR, else /tmp); its path, or
// an empty one when it cannot be made.
inline std::filesystem::path MakeTempDir(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  std::string tmpl = (tmp / name).string();
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

}  // namespace corvan::test
