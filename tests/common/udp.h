// A UDP socket bound to 127.0.0.1 on a port of the system's choosing, for
// tests that play an agent or a listener opposite the code or a real tool.
// Header-only; loopback only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvan::test {

// Opens and binds the socket (`flags` are added to SOCK_DGRAM, e.g.
// SOCK_CLOEXEC) and stores its port in *port. Returns the descriptor.
inline int BindLoopbackUdp(int* port, int flags = 0) {
  const int fd = socket(AF_INET, SOCK_DGRAM | flags, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

// An agent port for tests whose code must reach no agent: a port of the
// system's choosing, held (bound on 127.0.0.1, never read) for the object's
// lifetime, so that no peer, of this build tree or another, answers on it.
class SilentPort {
 public:
  SilentPort() : fd_(BindLoopbackUdp(&port_, SOCK_CLOEXEC)) {}
  ~SilentPort() {
    if (fd_ >= 0) close(fd_);
  }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  int port() const { return port_; }

 private:
  int port_ = 0;
  int fd_;
};

}  // namespace corvan::test
