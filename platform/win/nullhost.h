// The null host: no screen; a script answers and a record remembers.
//
// Tests (and programs run without a display) use it. Message boxes are
// answered from a queue of scripted answers, and when the queue is empty by
// the box's default button; every box shown is recorded (owner, text,
// caption, type and the answer given). Beeps and debug output are recorded
// too; debug output also goes to stderr when CORVAN_DEBUG_STDERR is set to a
// value other than "" or "0". Records keep the latest kMaxRecords entries,
// so a long run without a display does not grow without bound.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <string>

#include "platform/win/host.h"

namespace win {

struct ShownBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  int answer;
};

class NullHost final : public Host {
 public:
  static constexpr std::size_t kMaxRecords = 10000;

  int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override;
  void MessageBeep(UINT type) override;
  void OutputDebugString(std::string_view text) override;

  // The script: answers given to the next boxes, in order.
  void QueueAnswer(int id) { answers_.push_back(id); }
  void QueueAnswers(std::initializer_list<int> ids) { answers_.insert(answers_.end(), ids); }
  std::size_t PendingAnswers() const { return answers_.size(); }

  // The record, oldest first.
  const std::deque<ShownBox>& Boxes() const { return boxes_; }
  const std::deque<UINT>& Beeps() const { return beeps_; }
  const std::deque<std::string>& DebugOutput() const { return debug_; }
  // All recorded debug output joined as it was written.
  std::string DebugText() const;

  // Forgets the script and the record.
  void Reset();

 private:
  std::deque<int> answers_;
  std::deque<ShownBox> boxes_;
  std::deque<UINT> beeps_;
  std::deque<std::string> debug_;
};

// The process's null host: the current host when no other is set.
NullHost& TheNullHost();

}  // namespace win
