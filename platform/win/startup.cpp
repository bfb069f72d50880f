// SetMessageQueue: the accepted size and the requests.
#include "platform/win/startup.h"

#include <algorithm>

namespace {

// Holds the queue size, limit and request list in one static record that every function here
// reaches through state().
struct State {
  int size = win::kDefaultMessageQueueSize;
  int limit = win::kMaxMessageQueueSize;
  std::vector<int> requests;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

BOOL SetMessageQueue(int size) {
  State& s = state();
  // Recorded before the check, so refused sizes are listed too.
  s.requests.push_back(size);
  if (size < 1 || size > s.limit) return FALSE;
  s.size = size;
  return TRUE;
}

namespace win {

int AskForMessageQueue() {
  // With a limit of 92, 100 and 95 are refused and 90 is accepted.
  int size = 100;
  while (size > 0 && !SetMessageQueue(size)) size -= 5;
  return size;
}

int MessageQueueSize() { return state().size; }

const std::vector<int>& MessageQueueRequests() { return state().requests; }

void SetMessageQueueLimit(int limit) { state().limit = std::clamp(limit, 1, kMaxMessageQueueSize); }

void ResetMessageQueueSize() { state() = State{}; }

}  // namespace win
