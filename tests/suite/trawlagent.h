// The scripted SNMP agent of the data collection service's tests: a UDP
// socket on loopback that answers each GET from its table of values, or
// with noSuchName, or not at all. Header-only.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/snmpv1/pdu.h"
#include "tests/common/udp.h"

namespace trawltest {

using Ids = std::vector<std::uint32_t>;

// The scripted agent: answers each GET from its table of values (tag and
// number per OID), or with an error, or not at all.
class Agent {
 public:
  enum class Mode { kAnswer, kSilent, kNoSuchName };
  struct Request {
    std::string community;
    std::vector<Ids> names;
  };

  Agent() { fd_ = corvan::test::BindLoopbackUdp(&port_, SOCK_CLOEXEC); }
  ~Agent() { close(fd_); }
  int port() const { return port_; }

  void Set(const Ids& oid, BYTE tag, std::uint32_t value) { values_[oid] = {tag, value}; }

  // The next request, when one is waiting (the client sends at once, so a
  // poll that went out is already here).
  std::optional<Request> Take() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) != 1) return std::nullopt;
    socklen_t len = sizeof peer_;
    const ssize_t n = recvfrom(fd_, buf_, sizeof buf_, 0, reinterpret_cast<sockaddr*>(&peer_), &len);
    snmp::Message m;
    if (n <= 0 || m.Decode({buf_, static_cast<std::size_t>(n)}) != snmp::Err::Ok) return std::nullopt;
    id_ = m.request_id;
    Request r{std::string(m.community_text()), {}};
    for (const auto& v : m.bindings()) r.names.emplace_back(v.name.begin(), v.name.end());
    last_ = r;
    return r;
  }
  // Answers the request taken last.
  void Answer(Mode mode) {
    if (mode == Mode::kSilent) return;
    snmp::MessageBuilder b;
    b.Start(snmp::PduType::GetResponse, last_.community, id_);
    if (mode == Mode::kNoSuchName) b.SetError(snmp::errstat::kNoSuchName, 2);
    for (const Ids& n : last_.names) {
      auto it = values_.find(n);
      if (it == values_.end() || mode == Mode::kNoSuchName)
        b.AddNull(n);
      else
        b.AddUnsigned(n, it->second.first, it->second.second);
    }
    const auto bytes = b.Encode();
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&peer_), sizeof peer_);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  BYTE buf_[4096];
  sockaddr_in peer_{};
  std::uint32_t id_ = 0;
  Request last_;
  std::map<Ids, std::pair<BYTE, std::uint32_t>> values_;
};

}  // namespace trawltest
