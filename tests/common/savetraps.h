// The places where a save must write through a link or refuse, set up in a
// scratch directory for the save tests of every program: a sticky directory
// that every user may write (as /tmp is), holding a link that another user
// planted towards a file of "the victim" (the user running the test), the
// user's own link towards a file of theirs, and a FIFO. The other user is
// uid 65534 (nobody); setting a link's owner needs root, so the tests run as
// root (as CI does). Header-only.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/common/files.h"

namespace corvan::test {

struct SaveTraps {
  static constexpr uid_t kOtherUser = 65534;
  static constexpr const char* kVictimText = "ssh-ed25519 AAAA the victim's key\n";

  // `ext` is the extension the saved names carry (".tab", ".sec", ...).
  SaveTraps(const std::filesystem::path& root, const std::string& ext) {
    namespace fs = std::filesystem;
    shared = root / "shared";
    fs::create_directories(shared);
    chmod(shared.c_str(), 01777);
    victim = root / "authorized_keys";
    WriteFile(victim, kVictimText);
    planted = shared / ("report" + ext);
    fs::create_symlink(victim, planted);
    planted_owned = lchown(planted.c_str(), kOtherUser, kOtherUser) == 0;
    own_target = root / ("mine" + ext);
    WriteFile(own_target, "old\n");
    own = shared / ("own" + ext);
    fs::create_symlink(own_target, own);
    fifo = shared / ("pipe" + ext);
    fifo_made = mkfifo(fifo.c_str(), 0600) == 0;
  }
  bool ready() const { return planted_owned && fifo_made; }
  bool FifoStillFifo() const {
    struct stat st {};
    return lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  }

  std::filesystem::path shared, victim, planted, own_target, own, fifo;
  bool planted_owned = false, fifo_made = false;
};

}  // namespace corvan::test
