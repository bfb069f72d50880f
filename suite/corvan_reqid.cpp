// The SNMP request-id generator.
//
// A counter runs through 1 .. 0x7FFFFFFF and wraps to 1; each id is a keyed
// permutation of the counter's value onto the same range: a four-round
// Feistel network over 32 bits, applied again while the result lies outside
// the range (cycle walking keeps it a permutation of the range). So ids are
// not one more than the last, and an id comes back only after a full cycle.
#include <unistd.h>

#include <ctime>
#include <iterator>
#include <random>

#include "include/corvan.h"

namespace {

constexpr DWORD kMaxId = 0x7FFFFFFF;

struct Generator {
  bool seeded = false;
  corvan::RequestIdState state{};
};

Generator& gen() {
  static Generator g;
  return g;
}

DWORD round_fn(DWORD half, DWORD key) {
  DWORD v = (half * 0x9E3779B1u) ^ key;
  v ^= v >> 15;
  v *= 0x85EBCA77u;
  v ^= v >> 13;
  v *= 0xC2B2AE3Du;
  v ^= v >> 16;
  return v & 0xFFFFu;
}

DWORD feistel(DWORD x, const DWORD (&key)[4]) {
  DWORD left = x >> 16, right = x & 0xFFFFu;
  for (DWORD k : key) {
    DWORD next = left ^ round_fn(right, k);
    left = right;
    right = next;
  }
  return (left << 16) | right;
}

DWORD permute(DWORD counter, const DWORD (&key)[4]) {
  DWORD x = counter;
  do {
    x = feistel(x, key);
  } while (x == 0 || x > kMaxId);
  return x;
}

void seed(Generator& g) {
  DWORD words[5];
  try {
    std::random_device rd;
    for (DWORD& w : words) w = rd();
  } catch (...) {
    // No random device: the time and the process id still differ per run.
    std::seed_seq seq{static_cast<unsigned>(std::time(nullptr)), static_cast<unsigned>(::getpid()),
                      static_cast<unsigned>(std::clock())};
    seq.generate(std::begin(words), std::end(words));
  }
  g.state.counter = words[0] % kMaxId + 1;
  for (int i = 0; i < 4; ++i) g.state.key[i] = words[i + 1];
  g.seeded = true;
}

}  // namespace

DWORD dwNextRequestId() {
  Generator& g = gen();
  if (!g.seeded) seed(g);
  DWORD id = permute(g.state.counter, g.state.key);
  g.state.counter = g.state.counter == kMaxId ? 1 : g.state.counter + 1;
  return id;
}

namespace corvan {

RequestIdState GetRequestIdState() {
  Generator& g = gen();
  if (!g.seeded) seed(g);
  return g.state;
}

void SetRequestIdState(const RequestIdState& state) {
  Generator& g = gen();
  g.state = state;
  if (g.state.counter == 0 || g.state.counter > kMaxId) g.state.counter = 1;
  g.seeded = true;
}

}  // namespace corvan
