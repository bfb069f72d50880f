// A scripted SNMPv1 agent on loopback for the pop-up library's tests: a
// sorted table of OIDs and values that answers Get and GetNext as an agent
// does (noSuchName past what it has), or stays silent. The test sets the
// values between polls and serves what has arrived; nothing waits in real
// time beyond the datagrams already sent. Header-only.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/snmpv1/asn1.h"
#include "platform/snmpv1/pdu.h"
#include "tests/common/udp.h"

namespace flomen::test {

using Ids = std::vector<std::uint32_t>;

// The arcs go into a vector because vectors compare number by number: 1.3.9 sorts before 1.3.10,
// which a comparison of the dotted texts would turn round.
inline Ids Oid(const std::string& text) {
  snmp::Oid o;
  snmp::ParseOid(text, &o);
  return Ids(o.span().begin(), o.span().end());
}

// The tag decides which member counts: octet strings and OIDs use bytes, the other tags use num.
// An OID value is kept as dotted text and parsed when an answer is built.
struct AgentValue {
  BYTE tag = snmp::tag::kInteger;
  std::int64_t num = 0;
  std::string bytes;
};

class MibAgent {
 public:
  MibAgent() { fd_ = corvan::test::BindLoopbackUdp(&port_, SOCK_CLOEXEC); }
  ~MibAgent() { close(fd_); }
  MibAgent(const MibAgent&) = delete;
  MibAgent& operator=(const MibAgent&) = delete;
  int port() const { return port_; }

  void Set(const std::string& oid, BYTE tag, std::int64_t num) { values_[Oid(oid)] = {tag, num, {}}; }
  void SetInt(const std::string& oid, std::int64_t v) { Set(oid, snmp::tag::kInteger, v); }
  void SetCounter(const std::string& oid, std::uint32_t v) { Set(oid, snmp::tag::kCounter, v); }
  void SetBytes(const std::string& oid, std::string bytes) {
    values_[Oid(oid)] = {snmp::tag::kOctetString, 0, std::move(bytes)};
  }
  void SetOid(const std::string& oid, const std::string& value) {
    values_[Oid(oid)] = {snmp::tag::kOid, 0, value};
  }
  void Erase(const std::string& oid) { values_.erase(Oid(oid)); }
  void set_silent(bool s) { silent_ = s; }

  // Answers every request that has arrived; the number of requests read.
  int Serve() {
    int n = 0;
    for (;;) {
      // The zero time-out makes poll return at once, so recvfrom is reached with a datagram
      // waiting and the loop ends when the socket is empty.
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 0) != 1) return n;
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      const ssize_t got = recvfrom(fd_, buf_, sizeof buf_, 0, reinterpret_cast<sockaddr*>(&peer), &len);
      if (got <= 0) return n;
      // Counted before the decoding and the silence check: a silent agent's requests() still
      // rises, while communities() gains no entry.
      ++n;
      ++requests_;
      snmp::Message m;
      if (m.Decode({buf_, static_cast<std::size_t>(got)}) != snmp::Err::Ok || silent_) continue;
      communities_.emplace_back(m.community_text());
      Answer(m, peer);
    }
  }
  int requests() const { return requests_; }
  const std::vector<std::string>& communities() const { return communities_; }

 private:
  void Answer(const snmp::Message& m, const sockaddr_in& peer) {
    snmp::MessageBuilder b;
    // The request's community and id go back unchanged, so that the client can match the answer to
    // what it sent.
    b.Start(snmp::PduType::GetResponse, std::string(m.community_text()), m.request_id);
    int index = 0;
    int error = 0;
    for (const auto& v : m.bindings()) {
      ++index;
      Ids name(v.name.begin(), v.name.end());
      auto it = values_.end();
      if (m.type == snmp::PduType::GetRequest) {
        it = values_.find(name);
      } else {
        // The first key strictly after the name, which is GetNext's rule. A prefix sorts before
        // its longer names, so asking after 1.3.6.1.2.1.1.3 finds 1.3.6.1.2.1.1.3.0.
        it = values_.upper_bound(name);
      }
      if (it == values_.end()) {
        // SNMPv1 counts bindings from 1, which leaves 0 free to mean that no name failed.
        error = index;
        break;
      }
      const AgentValue& val = it->second;
      if (val.tag == snmp::tag::kInteger)
        b.AddInteger(it->first, static_cast<std::int32_t>(val.num));
      else if (val.tag == snmp::tag::kOid)
        b.AddOid(it->first, flomen::test::Oid(val.bytes));
      else if (val.tag == snmp::tag::kOctetString)
        b.AddOctets(it->first, val.tag, {reinterpret_cast<const BYTE*>(val.bytes.data()), val.bytes.size()});
      else
        b.AddUnsigned(it->first, val.tag, static_cast<std::uint32_t>(val.num));
    }
    if (error) {
      // One missing name fails the whole request, so the values gathered in b are dropped and a
      // new answer repeats the names asked for, with nulls.
      snmp::MessageBuilder e;
      e.Start(snmp::PduType::GetResponse, std::string(m.community_text()), m.request_id);
      e.SetError(snmp::errstat::kNoSuchName, error);
      for (const auto& v : m.bindings()) e.AddNull(v.name);
      Send(e, peer);
      return;
    }
    Send(b, peer);
  }
  void Send(const snmp::MessageBuilder& b, const sockaddr_in& peer) {
    const auto bytes = b.Encode();
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
  }

  int fd_ = -1;
  int port_ = 0;
  bool silent_ = false;
  int requests_ = 0;
  std::vector<std::string> communities_;
  // The map's key order is the order in which GetNext walks the agent.
  std::map<Ids, AgentValue> values_;
  // Larger than the longest UDP payload, so a request is not cut short.
  BYTE buf_[65536];
};

}  // namespace flomen::test
