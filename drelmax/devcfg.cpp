// CDevCfgProcess: the job on timer 400, the parse of its result into the
// worker's board table, and the lookups and combo operations over it.
#include "drelmax/devcfg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "drelmax/msgbox.h"
#include "drelmax/resource.h"
#include "include/hubkav.h"
#include "include/lexbank.h"
#include "include/setkav.h"
#include "include/tikksvc.h"
#include "platform/afx/app.h"
#include "platform/win/module.h"
#include "platform/win/controls.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/profile.h"

namespace {

// Reads a device's configuration in the background and answers questions about its slots, ports
// and segments. Start records the target and sets a timer; the first tick sends the job, later
// ticks poll it, and the end is posted to the caller's window as 1 for success or 0 for failure. A
// finished job's block passes to ParseResult, which builds the board table and keeps the segment
// list locked. The lookups and combo operations read those tables, and the names come from the
// option table loaded after the parse. Release drops all of this together, so pointers into the
// tables last only until the next result.
constexpr const char* kFile = "devcfg";
constexpr WORD kJobLimit = 30;           // seconds, the configuration library's limit for the job
constexpr int kNameSize = 60;            // a slot's or port's name, as the enumeration texts give it
constexpr std::size_t kSegmentName = 30;  // with its terminator

// Handles are stored in these blocks as 16-bit numbers, so a field of 0 becomes the null handle
// and means that there is no list.
HGLOBAL HandleAt(const BYTE* block, le::Field f) { return HGLOBAL{static_cast<WORD>(le::get(block, f))}; }
WORD Word(const BYTE* b, le::Field f) { return static_cast<WORD>(le::get(b, f)); }

// Clearing the field after the free is what lets ParseResult drop a list early: when Release comes
// to the same field later, it finds 0 and does not free the block twice.
void FreeAt(BYTE* block, le::Field f) {
  const HGLOBAL h = HandleAt(block, f);
  if (h) vFreeMem(h, kFile, __LINE__);
  le::put(block, f, 0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDevCfgProcess, CWnd)
ON_WM_CREATE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CDevCfgProcess::CDevCfgProcess(CWnd* parent) {
  // The window exists to receive the timer's messages. Its style is 0, without WS_VISIBLE, so it
  // does not show.
  CreateEx(0, nullptr, "DevCfg Process Window", 0, 5, 5, 5, 5, parent ? parent->m_hWnd : HWND{}, HMENU{}, nullptr);
  // The exclude list of the suite's drelmax.ini.
  char file[32] = {};
  LoadString(AfxGetResourceHandle(), drelmax::IDS_INI_FILE, file, sizeof file);
  // The keys are the numbers 1 to ExcludeCount: a count of 2 reads the keys "1" and "2". A missing
  // count gives an empty list, and a missing key within the count adds a 0. The upper bound keeps
  // a wild count from looping for long.
  const int count = static_cast<int>(GetPrivateProfileInt("ExcludeList", "ExcludeCount", 0, file));
  for (int i = 1; i <= count && i <= 0xFFFF; ++i) {
    const std::string key = std::to_string(i);
    exclude_.push_back(static_cast<WORD>(GetPrivateProfileInt("ExcludeList", key.c_str(), 0, file)));
  }
}

CDevCfgProcess::~CDevCfgProcess() {
  // The timer goes first, so that no tick finds the worker half torn down, and the window goes
  // last because stopping the timer needs its handle.
  if (m_hWnd) TIKKKILL(m_hWnd, DC_TIMER_ID);
  if (request_) vFreeMem(request_, kFile, __LINE__);
  request_ = {};
  // Only a positive number is a job still under way: PollJob resets job_ to 0 at the end, and a
  // refused start leaves it negative.
  if (job_ > 0) vCancelCfgJob(job_);
  Release();
  if (m_hWnd) DestroyWindow();
}

int CDevCfgProcess::OnCreate(LPCREATESTRUCT cs) { return CWnd::OnCreate(cs) == -1 ? -1 : 0; }

// Can be called at any stage of a parse, and twice in a row: each handle is tested before its
// block is freed or cleared afterwards, and a non-null data pointer tells that the block is still
// locked and must be unlocked first.
void CDevCfgProcess::Release() {
  vFreeOptionTable(option_table_);
  option_table_ = {};
  if (board_table_) {
    if (boards_) vUnlockMem(board_table_, kFile, __LINE__);
    boards_ = nullptr;
    vFreeMem(board_table_, kFile, __LINE__);
    board_table_ = {};
  }
  // The segment list is only unlocked here. Its handle is a copy of the one in the result block,
  // and the block itself is freed below through hHubSegments.
  if (segment_list_) {
    if (segments_) vUnlockMem(segment_list_, kFile, __LINE__);
    segments_ = nullptr;
  }
  segment_list_ = {};
  if (result_) {
    // The lists can be reached only through the fields of the locked result, so they are freed
    // before it is unlocked. If the lock had failed, just the outer block is freed.
    if (result_data_) {
      FreeAt(result_data_, cfgjobresult::hHubBoards);
      FreeAt(result_data_, cfgjobresult::hHubPorts);
      FreeAt(result_data_, cfgjobresult::hHubSegments);
      FreeAt(result_data_, cfgjobresult::hHubAgents);
      FreeAt(result_data_, cfgjobresult::hHubFurther);
      vFreeOptionTable(HandleAt(result_data_, cfgjobresult::hOptionTable));
      le::put(result_data_, cfgjobresult::hOptionTable, 0);
      vUnlockMem(result_, kFile, __LINE__);
      result_data_ = nullptr;
    }
    vFreeMem(result_, kFile, __LINE__);
    result_ = {};
  }
}

void CDevCfgProcess::Start(const NETADDR* target, BYTE kind, WORD start_state, HWND answer_window,
                           UINT answer_message) {
  // Target, kind and answer window are replaced even while a job is under way. The running job
  // then answers to the latest caller, and a job not yet sent takes the new target and kind.
  vClearAddr(&target_);
  vAssignAddr(&target_, target);
  kind_ = kind;
  answer_window_ = answer_window;
  answer_message_ = answer_message;
  // Both end states allow a new start: DC_IDLE follows a failure, DC_DONE a success. In any other
  // state the timer already runs and the current job carries on.
  if (state_ != DC_IDLE && state_ != DC_DONE) return;
  if (TIKKSET(m_hWnd, DC_TIMER_ID, DC_TIMER_MS, nullptr) == 0) {
    // Without a tick the job would never be sent: the person is told, the
    // worker stays startable and the answer says the read failed.
    drelmax::ShowMessage(drelmax::IDS_NO_TIMER);
    state_ = DC_IDLE;
    Answer(0);
    return;
  }
  state_ = start_state;
}

void CDevCfgProcess::Answer(WPARAM done) {
  if (answer_window_) ::PostMessage(answer_window_, answer_message_, done, 0);
}

void CDevCfgProcess::OnTimer(UINT id) {
  if (id != DC_TIMER_ID || state_ == DC_IDLE || state_ == DC_DONE) return;
  // Sending takes a tick of its own, and the first poll comes with the next one.
  if (state_ == DC_SEND_PHASE1 || state_ == DC_SEND_PHASE2) {
    StartJob(kind_, state_ == DC_SEND_PHASE1 ? 1 : 2);
    state_ = DC_POLLING;
    return;
  }
  // Both ends stop the timer and leave a startable state before the answer is posted. A pending
  // job changes nothing, so the timer keeps ticking and polls again.
  switch (PollJob()) {
    case DC_JOB_DONE:
      TIKKKILL(m_hWnd, DC_TIMER_ID);
      state_ = DC_DONE;
      Answer(1);
      break;
    case DC_JOB_FAILED:
      TIKKKILL(m_hWnd, DC_TIMER_ID);
      state_ = DC_IDLE;
      Answer(0);
      break;
    default: break;
  }
}

// Packs the target address into a shared block and starts the job with it. The block is kept in
// request_ while the job runs and is freed when PollJob sees the end, in the destructor, or here
// before the next request is built.
int CDevCfgProcess::StartJob(BYTE kind, BYTE phase) {
  if (request_) vFreeMem(request_, kFile, __LINE__);
  request_ = hAllocMem(CVM_SHARE, cfgjobreq::kSize, kFile, __LINE__);
  if (!request_) return DC_NO_MEMORY;
  BYTE* r = static_cast<BYTE*>(lpLockMem(request_, kFile, __LINE__));
  if (!r) {
    vFreeMem(request_, kFile, __LINE__);
    request_ = {};
    return DC_NO_MEMORY;
  }
  NETADDR* addr = reinterpret_cast<NETADDR*>(r + cfgjobreq::addr.offset);
  vAssignAddr(addr, &target_);
  vUnlockMem(request_, kFile, __LINE__);
  job_ = iStartCfgJob(kind, phase, kJobLimit, request_);
  if (job_ < 0) {
    vFreeMem(request_, kFile, __LINE__);
    request_ = {};
    return DC_REFUSED;
  }
  return DC_STARTED;
}

int CDevCfgProcess::PollJob() {
  BYTE state = 0;
  const HGLOBAL result = hPollCfgJob(job_, &state);
  if (state == CJ_STATE_DONE) {
    // With job_ at 0 the destructor no longer tries to cancel a job that has ended.
    job_ = 0;
    if (request_) vFreeMem(request_, kFile, __LINE__);
    request_ = {};
    if (!result) return DC_JOB_FAILED;
    // The parse must come before the option table is loaded: it sets result_data_, from which the
    // descriptor and id are read, and its Release would drop a table loaded earlier.
    if (ParseResult(result) != 0) return DC_JOB_FAILED;
    BYTE descriptor[LB_DESCRIPTOR_SIZE];
    std::memcpy(descriptor, result_data_ + cfgjobresult::descriptor.offset, LB_DESCRIPTOR_SIZE);
    vLoadOptionTable(descriptor, Word(result_data_, cfgjobresult::wOptionId), &option_table_);
    return DC_JOB_DONE;
  }
  if (state == CJ_STATE_FAILED) {
    job_ = 0;
    if (request_) vFreeMem(request_, kFile, __LINE__);
    request_ = {};
    return DC_JOB_FAILED;
  }
  return DC_JOB_PENDING;
}

// Answers 0 on success and 1 on failure. It takes over the result at once, so after a failure the
// block and the lists still in it stay with the worker until the next Release, which comes with
// the next parse or the destructor.
int CDevCfgProcess::ParseResult(HGLOBAL result) {
  Release();
  result_ = result;
  result_data_ = static_cast<BYTE*>(lpLockMem(result_, kFile, __LINE__));
  if (!result_data_) return 1;

  // The board table from the board list.
  const HGLOBAL list = HandleAt(result_data_, cfgjobresult::hHubBoards);
  const BYTE* src = list ? static_cast<const BYTE*>(lpLockMem(list, kFile, __LINE__)) : nullptr;
  if (!src) return 1;
  const WORD count = Word(src, cfgtable::wCount);
  // Room is made for one record more than the list has: 3 boards get a header and 4 records. The
  // count stored below stays 3, so the lookups do not reach the spare one.
  board_table_ = hAllocMem(CVM_PRIVATE,
                           static_cast<DWORD>(devcfgboard::kHeader + (count + 1u) * devcfgboard::kRecord), kFile,
                           __LINE__);
  boards_ = board_table_ ? static_cast<BYTE*>(lpLockMem(board_table_, kFile, __LINE__)) : nullptr;
  if (!boards_) {
    vUnlockMem(list, kFile, __LINE__);
    if (board_table_) vFreeMem(board_table_, kFile, __LINE__);
    board_table_ = {};
    return 1;
  }
  // The address lies at the very start of both blocks, which is why the casts need no offset.
  vAssignAddr(reinterpret_cast<NETADDR*>(boards_), reinterpret_cast<const NETADDR*>(src));
  le::put(boards_, devcfgboard::wCount, count);
  le::put(boards_, devcfgboard::wWord13, Word(src, cfghubboard::wListWord));
  const DWORD db = dwOpenConcDb();
  if (!bLockConcDb(db)) OutputDebugString("drelmax: Failed to lock Concdb");
  // The records are copied field by field because source and table have their own layouts and
  // record sizes. Class and flags are not in the list; they come from the board type.
  for (WORD i = 0; i < count; ++i) {
    const BYTE* s = src + cfghubboard::kRecordsAt + std::size_t{i} * cfghubboard::kSize;
    BYTE* d = boards_ + devcfgboard::kHeader + std::size_t{i} * devcfgboard::kRecord;
    le::put(d, devcfgboard::wKind, Word(s, cfghubboard::wKind));
    le::put(d, devcfgboard::wSlot, Word(s, cfghubboard::wSlot));
    le::put(d, devcfgboard::wSubIndex, Word(s, cfghubboard::wSubIndex));
    std::memcpy(d + devcfgboard::description.offset, s + cfghubboard::description.offset, devcfgboard::description.size);
    le::put(d, devcfgboard::wSegClass, Word(s, cfghubboard::wSegClass));
    le::put(d, devcfgboard::wPorts, Word(s, cfghubboard::wPorts));
    BYTE record[HK_CONC_RECORD_SIZE] = {};
    BYTE type_record[HK_BOARD_TYPE_SIZE] = {};
    // The description is the key into the database. When no record is found, board type 1 is used,
    // so the board still gets the class and flags of that type if it can be read.
    const int type = iGetConcRecord(db, s + cfghubboard::description.offset, 1, db,
                                    result_data_ + cfgjobresult::descriptor.offset, record) == 0
                         ? record[hkconc::bBoardType.offset]
                         : 1;
    if (iGetConcBoardType(type, type_record) == 0) {
      le::put(d, devcfgboard::wBoardClass, type_record[hkboardtype::bClass.offset]);
      le::put(d, devcfgboard::dwFlags, le::get(type_record, hkboardtype::dwFlags));
    }
  }
  vUnlockConcDb(db);
  vCloseConcDb(db);
  vUnlockMem(list, kFile, __LINE__);
  FreeAt(result_data_, cfgjobresult::hHubBoards);

  // Unlike the board list, this one is not copied: segments_ points straight into the result's own
  // list, which therefore stays locked until Release.
  segment_list_ = HandleAt(result_data_, cfgjobresult::hHubSegments);
  segments_ = segment_list_ ? static_cast<BYTE*>(lpLockMem(segment_list_, kFile, __LINE__)) : nullptr;
  if (!segments_) {
    segment_list_ = {};
    return 1;
  }
  FreeAt(result_data_, cfgjobresult::hHubAgents);
  return 0;
}

// ---- Lookups ---------------------------------------------------------------------

int CDevCfgProcess::BoardCount() const { return boards_ ? Word(boards_, devcfgboard::wCount) : 0; }

// There is no range check: i must be below BoardCount(), which is 0 while no table is loaded.
const BYTE* CDevCfgProcess::BoardAt(int i) const {
  return boards_ + devcfgboard::kHeader + static_cast<std::size_t>(i) * devcfgboard::kRecord;
}

// Only a record with kind 3 and sub-index 0 speaks for its slot; others with the same slot number
// are passed over. Null means that the slot has no such record.
const BYTE* CDevCfgProcess::Board(WORD slot) const {
  for (int i = 0; i < BoardCount(); ++i) {
    const BYTE* b = BoardAt(i);
    if (Word(b, devcfgboard::wKind) == 3 && Word(b, devcfgboard::wSubIndex) == 0 && Word(b, devcfgboard::wSlot) == slot)
      return b;
  }
  return nullptr;
}

int CDevCfgProcess::SegmentCount() const { return segments_ ? Word(segments_, cfgtable::wCount) : 0; }

const BYTE* CDevCfgProcess::SegmentAt(int i) const {
  return segments_ + cfgtable::kEntriesAt + static_cast<std::size_t>(i) * cfghubsegment::kSize;
}

void CDevCfgProcess::Name(int cls, WORD value, char* out) const {
  out[0] = '\0';
  vFormatOptionText(option_table_, cls, 2, value, 0, kNameSize, out);
}

void CDevCfgProcess::GetOptionTableDescriptor(BYTE* out) {
  if (result_data_)
    std::memcpy(out, result_data_ + cfgjobresult::descriptor.offset, LB_DESCRIPTOR_SIZE);
  else
    std::memset(out, 0, LB_DESCRIPTOR_SIZE);
}

WORD CDevCfgProcess::GetOptionTableId(WORD* out) {
  // Without a result the id is 0. The out pointer may be null when the return value is enough.
  const WORD id = result_data_ ? Word(result_data_, cfgjobresult::wOptionId) : 0;
  if (out) *out = id;
  return id;
}

WORD CDevCfgProcess::GetPortCount(WORD slot) {
  if (slot == 0) return 0;
  const BYTE* b = Board(slot);
  return b ? Word(b, devcfgboard::wPorts) : 0;
}

int CDevCfgProcess::IsHostSecureSlot(WORD slot) {
  if (slot == 0) return 0;
  const BYTE* b = Board(slot);
  return b && (le::get(b, devcfgboard::dwFlags) & DC_HOST_SECURE) ? 1 : 0;
}

// Steps through the slots: start with 0 and pass each answer back in until 0 comes. With
// host-secure slots 2 and 5 the answers are 2, 5 and 0. The first match in table order is taken,
// so a full walk relies on the boards being listed by rising slot.
WORD CDevCfgProcess::NextHostSecureSlot(WORD slot) {
  for (int i = 0; i < BoardCount(); ++i) {
    const BYTE* b = BoardAt(i);
    if (Word(b, devcfgboard::wKind) != 3 || Word(b, devcfgboard::wSubIndex) != 0) continue;
    const WORD s = Word(b, devcfgboard::wSlot);
    if (s > slot && (le::get(b, devcfgboard::dwFlags) & DC_HOST_SECURE)) return s;
  }
  return 0;
}

int CDevCfgProcess::GetLocationText(WORD slot, WORD port, char* out) {
  out[0] = '\0';
  if (slot == 0) return 0;
  vFormatOptionText(option_table_, LB_CLASS_SLOT, 2, slot, 0, kNameSize, out);
  if (port != 0) vFormatOptionText(option_table_, LB_CLASS_PORT, 2, port, 0, kNameSize, out);
  return 0;
}

// Finds a segment by its number and by the segment class of the slot's board, with DC_SEG_CLASS
// for a slot that has no board record. The text is empty when the answer is DC_NOT_FOUND.
int CDevCfgProcess::SegmentText(WORD slot, short segment, char* out) {
  out[0] = '\0';
  WORD cls = DC_SEG_CLASS;
  for (int i = 0; i < BoardCount(); ++i) {
    const BYTE* b = BoardAt(i);
    if (Word(b, devcfgboard::wKind) == 3 && Word(b, devcfgboard::wSubIndex) == 0 && Word(b, devcfgboard::wSlot) == slot)
      cls = Word(b, devcfgboard::wSegClass);
  }
  WORD divisor = result_data_ ? Word(result_data_, cfgjobresult::wOptionId) : 1;
  // The divisor is 0 when the result carries no id, and the division below must not meet that.
  if (divisor == 0) divisor = 1;
  for (int i = 0; i < SegmentCount(); ++i) {
    const BYTE* s = SegmentAt(i);
    if (static_cast<short>(Word(s, cfghubsegment::wNumber)) != segment || Word(s, cfghubsegment::wClass) != cls)
      continue;
    // Negative numbers can occur once per group of slots, so the group must match as well. With a
    // divisor of 4, slots 5 and 7 both give 1 and match, while slot 8 gives 2 and does not.
    if (segment < 0 && slot / divisor != Word(s, cfghubsegment::wSlot) / divisor) continue;
    const std::string_view name = le::get_text(s, cfghubsegment::szName);
    // The caller's buffer must hold 30 characters: a name of 35 is cut to 29, leaving room for the
    // terminator.
    const std::size_t n = std::min(name.size(), kSegmentName - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
    return 0;
  }
  return DC_NOT_FOUND;
}

// Lists main boards that have ports. With host_secure the flag alone decides; otherwise the board
// class and segment class must fit and the exclude list applies.
void CDevCfgProcess::FillBoards(HWND combo, bool host_secure) {
  for (int i = 0; i < BoardCount(); ++i) {
    const BYTE* b = BoardAt(i);
    if (Word(b, devcfgboard::wKind) != 3 || Word(b, devcfgboard::wSubIndex) != 0) continue;
    if (Word(b, devcfgboard::wPorts) == 0) continue;
    if (host_secure) {
      if (!(le::get(b, devcfgboard::dwFlags) & DC_HOST_SECURE)) continue;
    } else {
      if (Word(b, devcfgboard::wBoardClass) != DC_BOARD_PORTS || Word(b, devcfgboard::wSegClass) != DC_SEG_CLASS)
        continue;
      const WORD key = Word(b, devcfgboard::wKey);
      bool excluded = false;
      for (WORD x : exclude_) excluded = excluded || x == key;
      if (excluded) continue;
    }
    char name[kNameSize + 1];
    const WORD slot = Word(b, devcfgboard::wSlot);
    Name(LB_CLASS_SLOT, slot, name);
    // The slot is attached through the index that the combo returns, since a sorted combo may
    // insert the name anywhere. GetSelectedItemData reads it back.
    const LRESULT item = ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    ::SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), slot);
  }
}

void CDevCfgProcess::FillBoardCombo(HWND combo) { FillBoards(combo, false); }
void CDevCfgProcess::FillHostSecureBoardCombo(HWND combo) { FillBoards(combo, true); }

void CDevCfgProcess::FillPortCombo(HWND combo, WORD slot) {
  if (slot == 0) return;
  const BYTE* b = Board(slot);
  if (!b) return;
  for (WORD port = 1; port <= Word(b, devcfgboard::wPorts); ++port) {
    char name[kNameSize + 1];
    Name(LB_CLASS_PORT, port, name);
    const LRESULT item = ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    ::SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), port);
  }
}

void CDevCfgProcess::FillSegmentCombo(HWND combo) {
  for (int i = 0; i < SegmentCount(); ++i) {
    const BYTE* s = SegmentAt(i);
    if (Word(s, cfghubsegment::wClass) != DC_SEG_CLASS) continue;
    const std::string name(le::get_text(s, cfghubsegment::szName));
    // The number goes through short to keep its sign: a stored 0xFFFF becomes -1 and is read back
    // as the DWORD 0xFFFFFFFF, not as 65535.
    const LRESULT item = ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(item),
                  static_cast<LPARAM>(static_cast<short>(Word(s, cfghubsegment::wNumber))));
  }
}

// Slot 0 stands for no particular slot and picks the combo's first item. Others are found by their
// text, so the name must be formatted just as FillBoards did; the -1 starts the search at the top.
void CDevCfgProcess::SelectSlotItem(HWND combo, WORD slot) {
  if (slot == 0) {
    ::SendMessage(combo, CB_SETCURSEL, 0, 0);
    return;
  }
  char name[kNameSize + 1];
  Name(LB_CLASS_SLOT, slot, name);
  ::SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
}

void CDevCfgProcess::SelectPortItem(HWND combo, WORD port) {
  if (port == 0) {
    ::SendMessage(combo, CB_SETCURSEL, 0, 0);
    return;
  }
  char name[kNameSize + 1];
  Name(LB_CLASS_PORT, port, name);
  ::SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
}

// Only the number is compared, and the first segment that has it supplies the text. An unknown
// number leaves the selection as it was.
void CDevCfgProcess::SelectSegmentItem(HWND combo, short segment) {
  for (int i = 0; i < SegmentCount(); ++i) {
    const BYTE* s = SegmentAt(i);
    if (static_cast<short>(Word(s, cfghubsegment::wNumber)) != segment) continue;
    const std::string name(le::get_text(s, cfghubsegment::szName));
    ::SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
    return;
  }
}

void CDevCfgProcess::GetSelectedSegmentData(HWND combo, DWORD* value) { GetSelectedItemData(combo, value); }

void CDevCfgProcess::GetSelectedItemData(HWND combo, DWORD* value) {
  // With nothing selected the combo answers CB_ERR, which is negative, and the value becomes 0.
  const LRESULT sel = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
  *value = sel < 0 ? 0 : static_cast<DWORD>(::SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}
