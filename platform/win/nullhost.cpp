// The null host: scripted message box answers and the record of what the
// programs showed, beeped and wrote as diagnostics.
#include "platform/win/nullhost.h"

#include "platform/win/gdi.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace win {

namespace {

// Stands in for a user: each question takes the front entry of its scripted queue or, when that is
// empty, a default, and answers without waiting. What was asked is then recorded, in most cases
// through keep, which drops the oldest entry once a record is full. AskFileName puts its overwrite
// question through MessageBox, so that question uses up a scripted box answer and shows up among
// the recorded boxes.
template <class T>
void keep(std::deque<T>& record, T&& item) {
  if (record.size() >= NullHost::kMaxRecords) record.pop_front();
  record.push_back(std::move(item));
}

bool debug_to_stderr() {
  const char* v = std::getenv("CORVAN_DEBUG_STDERR");
  return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

int NullHost::MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  int answer = DefaultButton(type);
  if (!answers_.empty()) {
    // The scripted id is taken as it is, without a check that a box of this type has such a
    // button.
    answer = answers_.front();
    answers_.pop_front();
  }
  keep(boxes_, ShownBox{owner, std::string(text), std::string(caption), type, answer});
  return answer;
}

// The braces make a temporary, because keep takes its item as an rvalue of the record's own
// element type.
void NullHost::MessageBeep(UINT type) { keep(beeps_, UINT{type}); }

void NullHost::OutputDebugString(std::string_view text) {
  if (debug_to_stderr()) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  keep(debug_, std::string(text));
}

UINT NullHost::TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) {
  UINT choice = 0;
  if (!menu_choices_.empty()) {
    choice = menu_choices_.front();
    menu_choices_.pop_front();
  }
  keep(menus_, TrackedMenu{menu, flags, screen, owner, choice});
  return choice;
}

void NullHost::ModalLoopIdle(HWND dialog) {
  if (modal_script_) {
    auto script = modal_script_;  // the script may replace itself
    script(dialog);
  }
}

std::string NullHost::DebugText() const {
  std::string out;
  for (const std::string& s : debug_) out += s;
  return out;
}

void NullHost::Reset() {
  answers_.clear();
  boxes_.clear();
  beeps_.clear();
  debug_.clear();
  menu_choices_.clear();
  menus_.clear();
  modal_script_ = nullptr;
  file_answers_.clear();
  file_dialogs_.clear();
  print_cancels_ = 0;
}

std::optional<std::string> NullHost::AskFileName(const FileDialogRequest& request) {
  file_dialogs_.push_back(request);
  if (file_dialogs_.size() > kMaxRecords) file_dialogs_.pop_front();
  // Each pass uses up one answer. With an existing "a.txt" and a new "b.txt" queued for a
  // prompting save, No to the first question leads to "b.txt"; with nothing left after No, the
  // dialog counts as cancelled.
  while (!file_answers_.empty()) {
    std::optional<std::string> answer = std::move(file_answers_.front());
    file_answers_.pop_front();
    if (!answer || !request.save || !request.overwrite_prompt) return answer;
    struct stat st {};
    // Any stat failure, not just a file that is not there, skips the question.
    if (stat(answer->c_str(), &st) != 0) return answer;
    // As the dialog would: an existing file is replaced only after Yes; No
    // goes back to the dialog (the next scripted answer).
    const std::string question = *answer + " already exists.\nDo you want to replace it?";
    if (MessageBox(request.owner, question, request.title, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) return answer;
  }
  return std::nullopt;
}

std::optional<PrinterInfo> NullHost::AskPrinter(HWND owner) {
  // Each queued cancel serves one dialog; after that the base class answers.
  if (print_cancels_ > 0) {
    --print_cancels_;
    return std::nullopt;
  }
  return Host::AskPrinter(owner);
}

NullHost& TheNullHost() {
  static NullHost host;
  return host;
}

}  // namespace win
