// SetMessageQueue: the message queue size a program asks for at start-up.
//
// The programs ask for a queue of 100 messages and lower the request by 5
// until it is accepted (AskForMessageQueue). The queue here grows as needed, so the size is only
// checked and remembered: requests from 1 to the limit (120 unless a test
// lowers it, to exercise the caller's loop) are accepted, others refused.
// One thread only.
#pragma once

#include <vector>

#include "platform/win/windef.h"

// TRUE when the size was accepted.
BOOL SetMessageQueue(int size);

namespace win {

constexpr int kDefaultMessageQueueSize = 8;
constexpr int kMaxMessageQueueSize = 120;

// A program's start-up request: 100 messages, then 5 fewer each time the
// size is refused. The size accepted; 0 when none was.
int AskForMessageQueue();

// The last accepted size (kDefaultMessageQueueSize before any).
int MessageQueueSize();
// Every size asked for since the last reset, in order.
const std::vector<int>& MessageQueueRequests();
// The largest size accepted from now on (1 .. kMaxMessageQueueSize).
void SetMessageQueueLimit(int limit);
// Back to the default size and limit, and an empty request list.
void ResetMessageQueueSize();

}  // namespace win
