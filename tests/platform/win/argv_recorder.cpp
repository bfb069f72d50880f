// A child program for the WinExec tests: writes what it was started with to
// the file that CORVAN_ARGV_FILE names. The file holds NUL-terminated
// entries: first "fds=" and the descriptors above 2 it inherited, then each
// argument after the program name, exactly as received.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  std::string fds = "fds=";
  for (int fd = 3; fd < 256; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) fds += std::to_string(fd) + ",";
  }
  const char* path = std::getenv("CORVAN_ARGV_FILE");
  if (!path) return 2;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 3;
  std::fwrite(fds.c_str(), 1, fds.size() + 1, f);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::fwrite(a.c_str(), 1, a.size() + 1, f);
  }
  return std::fclose(f) == 0 ? 0 : 4;
}
