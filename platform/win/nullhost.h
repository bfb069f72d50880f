// The null host: no screen; a script answers and a record remembers.
//
// Tests (and programs run without a display) use it. Message boxes are
// answered from a queue of scripted answers, and when the queue is empty by
// the box's default button; every box shown is recorded (owner, text,
// caption, type and the answer given). Beeps and debug output are recorded
// too; debug output also goes to stderr when CORVAN_DEBUG_STDERR is set to a
// value other than "" or "0". Pop-up menus (TrackPopupMenu) are answered from
// a queue of scripted choices (none: nothing chosen) and recorded; a modal
// loop with nothing to do runs the test's modal script, which drives the
// dialog (types, clicks, ends it). Window notes are ignored. Records keep
// the latest kMaxRecords entries, so a long run without a display does not
// grow without bound.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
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

struct TrackedMenu {
  HMENU menu;
  UINT flags;
  POINT pt;
  HWND owner;
  UINT choice;  // the id answered, 0 for none
};

class NullHost final : public Host {
 public:
  static constexpr std::size_t kMaxRecords = 10000;

  int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override;
  void MessageBeep(UINT type) override;
  void OutputDebugString(std::string_view text) override;
  UINT TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) override;
  void ModalLoopIdle(HWND dialog) override;
  std::optional<std::string> AskFileName(const FileDialogRequest& request) override;
  std::optional<PrinterInfo> AskPrinter(HWND owner) override;

  // The script: answers given to the next boxes, in order.
  void QueueAnswer(int id) { answers_.push_back(id); }
  void QueueAnswers(std::initializer_list<int> ids) { answers_.insert(answers_.end(), ids); }
  std::size_t PendingAnswers() const { return answers_.size(); }
  // The ids chosen in the next pop-up menus, in order.
  void QueueMenuChoice(UINT id) { menu_choices_.push_back(id); }
  // Called whenever a modal loop is idle, with its dialog; null: none (a
  // loop with nothing left that could arrive then ends with -1).
  void SetModalScript(std::function<void(HWND dialog)> script) { modal_script_ = std::move(script); }
  // The answers of the next file dialogs, in order (none: cancel); with no
  // answer queued a file dialog is cancelled.
  void QueueFileAnswer(std::optional<std::string> path) { file_answers_.push_back(std::move(path)); }
  // The next print dialog is cancelled (otherwise it takes the first printer).
  void QueuePrintCancel() { ++print_cancels_; }

  // The record, oldest first.
  const std::deque<ShownBox>& Boxes() const { return boxes_; }
  const std::deque<UINT>& Beeps() const { return beeps_; }
  const std::deque<std::string>& DebugOutput() const { return debug_; }
  const std::deque<TrackedMenu>& TrackedMenus() const { return menus_; }
  const std::deque<FileDialogRequest>& FileDialogs() const { return file_dialogs_; }
  // All recorded debug output joined as it was written.
  std::string DebugText() const;

  // Forgets the script and the record.
  void Reset();

 private:
  std::deque<int> answers_;
  std::deque<ShownBox> boxes_;
  std::deque<UINT> beeps_;
  std::deque<std::string> debug_;
  std::deque<UINT> menu_choices_;
  std::deque<TrackedMenu> menus_;
  std::function<void(HWND)> modal_script_;
  std::deque<std::optional<std::string>> file_answers_;
  std::deque<FileDialogRequest> file_dialogs_;
  int print_cancels_ = 0;
};

// The process's null host: the current host when no other is set.
NullHost& TheNullHost();

}  // namespace win
