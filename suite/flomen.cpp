// FLOMEN.DLL's entries and the registry of pop-ups behind their handles, the
// one timer that drives every pop-up, and the module's registration. The
// programs call the entries through the module's exports (include/flomen.h).
//
// A pop-up's handle is its id (1..0x7FFF, the next one after the last given,
// passing over ids in use) in the high word and its window in the low word,
// so a handle of a pop-up that is gone stays invalid for as long as the ids
// last. A refused creation answers (WORD)(-code) in the high word.
#include <algorithm>
#include <map>
#include <memory>

#include "include/flomen.h"
#include "include/tikksvc.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/procinst.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "suite/flomenint.h"

namespace flomen::detail {
namespace {

constexpr UINT kTimerId = 1;
// Posted by DeferNoAnswer to the timer window, so the empty answer is handled from the event loop,
// after the call that tried to poll has returned.
constexpr UINT kNoAnswerMsg = WM_USER + 1;  // lParam: the pop-up's handle
constexpr UINT kTimerMs = 1000;
constexpr const char* kTimerClass = "FlomenTimer";

// Owns each Popup through a unique_ptr, so a Popup* stays valid while other pop-ups come and go
// and dies only when Remove erases its entry. next_id is where the search for a free id starts,
// not necessarily a free id.
struct Registry {
  std::map<WORD, std::unique_ptr<Popup>> popups;
  WORD next_id = 1;
  HWND timer_window;
  // Successful HoldTimer calls not yet matched by ReleaseTimer; the timer runs while this is above
  // 0.
  int timer_holders = 0;
};

Registry& reg() {
  static Registry r;
  return r;
}

// Handle 0x00030A2C gives id 3. The id alone proves nothing about the window half, which Find
// compares as well.
WORD IdOf(DWORD handle) { return static_cast<WORD>(handle >> 16); }

// A new id, or 0 when all are in use.
WORD NextId() {
  Registry& r = reg();
  // This check also guarantees that the loop below ends: with fewer than 0x7FFF ids in use, one is
  // free. Ids never set the top bit, while a refusal with code 1 has 0xFFFF in the high word, so
  // the two stay apart.
  if (r.popups.size() >= 0x7FFF) return 0;
  WORD id = r.next_id;
  while (r.popups.count(id)) id = id >= 0x7FFF ? 1 : static_cast<WORD>(id + 1);
  // The search moves on even if the creation later fails. After 0x7FFF it restarts at 1, since id
  // 0 means "none".
  r.next_id = id >= 0x7FFF ? 1 : static_cast<WORD>(id + 1);
  return id;
}

// Every second: each pop-up counts down its own interval.
void Tick() {
  // Works on a copy of the handles and looks each one up again, so a pop-up removed during the
  // loop is skipped instead of breaking an iterator.
  for (DWORD h : Handles()) {
    Popup* p = Find(h);
    // A fed graph gets its points from vPutPopupValue and has nothing to poll.
    if (!p || p->IsFedGraph()) continue;
    // With interval_s 10 the countdown goes 10, 9, .. 1, 0, and the poll starts on the tenth tick.
    if (--p->countdown > 0) continue;
    p->countdown = p->interval_s;
    if (p->IsGraph())
      StartSeriesPolls(*p);
    else
      StartPoll(*p);
  }
  TickViews();
}

LRESULT TimerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kTimerId) {
    Tick();
    return 0;
  }
  if (msg == kNoAnswerMsg) {
    // A null sample stands for a poll without an answer.
    OnSample(static_cast<DWORD>(lParam), nullptr);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool RegisterTimerClass() {
  WNDCLASS probe;
  // The class outlives the timer window, so a later HoldTimer finds it here; registering the same
  // name again would fail.
  if (GetClassInfo(HINSTANCE{}, kTimerClass, &probe)) return true;
  WNDCLASS wc;
  wc.lpfnWndProc = TimerProc;
  wc.lpszClassName = kTimerClass;
  return RegisterClass(&wc) != 0;
}

}  // namespace

int Popup::SeriesCount() const {
  int n = 0;
  for (const Series& s : series) n += s.used ? 1 : 0;
  return n;
}

Popup* Find(DWORD handle) {
  if (handle == 0 || IsRefused(handle)) return nullptr;
  auto it = reg().popups.find(IdOf(handle));
  // The whole handle must match, not just the id: once ids have wrapped, an old handle may share
  // its id with a newer pop-up but carry another window.
  if (it == reg().popups.end() || it->second->handle != handle) return nullptr;
  return it->second.get();
}

Popup* FindByWindow(HWND hwnd) {
  for (auto& [id, p] : reg().popups)
    if (p->hwnd == hwnd) return p.get();
  return nullptr;
}

// A snapshot by value, so callers may create or remove pop-ups while they walk it.
std::vector<DWORD> Handles() {
  std::vector<DWORD> out;
  for (auto& [id, p] : reg().popups) out.push_back(p->handle);
  return out;
}

bool HoldTimer() {
  Registry& r = reg();
  // Only the first holder creates the window and starts the timer. The count rises only at the
  // end, so a failed call holds nothing and must not be paired with ReleaseTimer.
  if (r.timer_holders == 0) {
    if (!RegisterTimerClass()) return false;
    if (!IsWindow(r.timer_window))
      r.timer_window = CreateWindow(kTimerClass, "", WS_OVERLAPPED, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    if (!r.timer_window) return false;
    if (TIKKSET(r.timer_window, kTimerId, kTimerMs, nullptr) == 0) {
      DestroyWindow(r.timer_window);
      r.timer_window = HWND{};
      return false;
    }
  }
  ++r.timer_holders;
  return true;
}

void DeferNoAnswer(DWORD handle) {
  Popup* p = Find(handle);
  if (!p) return;
  p->busy = true;  // no second poll before this one is answered
  // The message carries the handle and not the pointer, because the pop-up may be gone by the time
  // it arrives.
  PostMessage(reg().timer_window, kNoAnswerMsg, 0, static_cast<LPARAM>(handle));
}

void ReleaseTimer() {
  Registry& r = reg();
  // Without a holder the call does nothing, so the count cannot go below 0. Only the last release
  // goes on to stop the timer.
  if (r.timer_holders == 0 || --r.timer_holders > 0) return;
  TIKKKILL(r.timer_window, kTimerId);
  HWND w = r.timer_window;
  // Cleared before the window is destroyed, so the registry does not name a dying window while its
  // last messages run.
  r.timer_window = HWND{};
  DestroyWindow(w);
}

void Remove(DWORD handle, bool destroying) {
  Popup* p = Find(handle);
  if (!p) return;
  CancelRequests(handle);
  // Taken out of the registry before the window is destroyed: the destruction can call Remove
  // again for the same handle, and that inner call must find nothing. The record itself lives
  // until this function returns.
  std::unique_ptr<Popup> gone = std::move(reg().popups[IdOf(handle)]);
  reg().popups.erase(IdOf(handle));
  FreeBlocks(*gone);
  if (!destroying && IsWindow(gone->hwnd)) DestroyWindow(gone->hwnd);
  // Gives back the hold Create took for this pop-up.
  ReleaseTimer();
}

namespace {

// A new pop-up from a descriptor: its record, window, file settings and
// blocks, entered in the registry with the timer held. The handle, or a
// refusal.
DWORD Create(const BYTE* d) {
  // The checks down to the file's reading come before any id, window, block or timer is taken, so
  // those refusals have nothing to undo.
  const WORD kind = static_cast<WORD>(le::get(d, popupdesc::wKind));
  const NETADDR addr = corvan::ReadAddr(d, popupdesc::addr.offset);
  const HWND owner{static_cast<WORD>(le::get(d, popupdesc::hwndOwner))};
  if (kind != POPUP_KIND_STATS && kind != POPUP_KIND_GRAPH) return Refusal(POPUP_ERR_BADDESC);
  auto p = std::make_unique<Popup>();
  p->kind = kind;
  p->owner = owner;
  p->view = owner;
  p->file = std::string(le::get_text(d, popupdesc::szFile));
  p->target.addr = addr;
  p->target.community = std::string(le::get_text(d, popupdesc::szReadCommunity));
  p->target.timeout_ms = static_cast<WORD>(le::get(d, popupdesc::wTimeout));
  if (kind == POPUP_KIND_GRAPH) {
    p->style1 = static_cast<WORD>(le::get(d, popupdesc::wStyle1));
    p->style3 = static_cast<WORD>(le::get(d, popupdesc::wStyle3));
    p->key = static_cast<WORD>(le::get(d, popupdesc::wStyle4));
    const bool port_graph = p->style1 == POPUP_STYLE_PORTGRAPH;
    const bool fed_graph = p->style1 == POPUP_STYLE_DOMAINGRAPH && (p->style3 & POPUP_STYLE3_FED);
    // A domain graph without the fed flag is refused here, which is why IsFedGraph can later go by
    // style1 alone.
    if (!port_graph && !fed_graph) return Refusal(POPUP_ERR_BADDESC);
    if (port_graph && p->key != POPUP_GRAPH_UTIL && p->key != POPUP_GRAPH_ERRORS) return Refusal(POPUP_ERR_BADDESC);
    // Left, top, right and bottom as signed 16-bit values, so 0xFFFF reads as -1 and not 65535.
    p->rect = RECT{static_cast<short>(le::rd16(d, 2)), static_cast<short>(le::rd16(d, 4)),
                   static_cast<short>(le::rd16(d, 6)), static_cast<short>(le::rd16(d, 8))};
  } else {
    p->callback = le::get(d, popupdesc::dwCallback);
  }
  // Polling needs an address; a fed graph may come without one.
  if (!p->IsFedGraph() && bIsAddrEmpty(&addr)) return Refusal(POPUP_ERR_BADDESC);
  if (owner && !IsWindow(owner)) return Refusal(POPUP_ERR_NOWINDOW);
  if (int rc = ReadPopupFile(*p, static_cast<WORD>(le::get(d, popupdesc::wInterval))); rc != 0) return Refusal(rc);

  const WORD id = NextId();
  if (id == 0) return Refusal(POPUP_ERR_FULL);
  if (!RegisterPopupClass()) return Refusal(POPUP_ERR_NOWINDOW);
  std::string title;
  if (p->IsGraph()) {
    title = p->key == POPUP_GRAPH_ERRORS ? "Error Graph" : p->IsFedGraph() ? "Packet Rate Graph" : "Utilization Graph";
  } else {
    title = "Port Statistics - " + corvan::AddrText(addr);
  }
  p->hwnd = CreatePopupWindow(owner, title);
  if (!p->hwnd) return Refusal(POPUP_ERR_NOWINDOW);
  // Id 3 with window 0x0A2C makes 0x00030A2C.
  p->handle = (static_cast<DWORD>(id) << 16) | p->hwnd.raw();
  if (!p->IsGraph() && !MakeBlocks(*p)) {
    DestroyWindow(p->hwnd);
    return Refusal(POPUP_ERR_NOMEM);
  }
  // Up to here each failure undoes its own steps by hand. Once the timer is held and the record is
  // in the registry, Remove undoes everything.
  if (!HoldTimer()) {
    FreeBlocks(*p);
    DestroyWindow(p->hwnd);
    return Refusal(POPUP_ERR_NOTIMER);
  }
  // The move below empties p, so the record is reached through this reference from then on.
  Popup& ref = *p;
  reg().popups[id] = std::move(p);
  if (ref.IsGraph()) {
    // Copied because Remove deletes the record that ref points into.
    const DWORD h = ref.handle;
    if (int rc = AddSeries(ref, d); rc < 0) {
      Remove(h, false);
      return Refusal(-rc);
    }
    if (!ref.IsFedGraph()) StartSeriesPolls(ref);
  } else {
    StartPoll(ref);
  }
  // The first poll has just been started, so the next is due a full interval from now.
  ref.countdown = ref.interval_s;
  return ref.handle;
}

}  // namespace
}  // namespace flomen::detail

using flomen::detail::Find;
using flomen::detail::Popup;

DWORD dwCreatePopup(const BYTE* desc, DWORD popup) {
  if (!desc) return flomen::Refusal(POPUP_ERR_BADDESC);
  // With popup 0 a new pop-up is made; otherwise the descriptor adds one series to an existing
  // graph, whose handle is returned unchanged. Its file, key and rectangle are not read again.
  if (popup == 0) return flomen::detail::Create(desc);
  Popup* p = Find(popup);
  if (!p || !p->IsGraph()) return flomen::Refusal(POPUP_ERR_NOGRAPH);
  if (le::get(desc, popupdesc::wKind) != POPUP_KIND_GRAPH) return flomen::Refusal(POPUP_ERR_BADDESC);
  const int id = flomen::detail::AddSeries(*p, desc);
  if (id < 0) return flomen::Refusal(-id);
  // Polls the new series at once instead of waiting for the graph's next turn; the others keep
  // their rhythm.
  if (!p->IsFedGraph()) flomen::detail::StartSeriesPoll(*p, id);
  return popup;
}

void vDestroyPopup(DWORD popup) { flomen::detail::Remove(popup, false); }

int iSetPopupState(DWORD popup, int state) {
  Popup* p = Find(popup);
  if (!p) return -1;
  switch (state) {
    case POPUP_STATE_OPEN:
      ShowWindow(p->hwnd, SW_SHOWNORMAL);
      BringWindowToTop(p->hwnd);
      InvalidateRect(p->hwnd, nullptr, TRUE);
      return 0;
    case POPUP_STATE_QUIET:
    case POPUP_STATE_DRAWING:
      if (!p->IsGraph()) return -1;
      // QUIET only stops the drawing in the view: points are still collected, so going back to
      // DRAWING shows them too.
      p->state = state;
      if (state == POPUP_STATE_DRAWING && IsWindow(p->view)) InvalidateRect(p->view, &p->rect, TRUE);
      return 0;
  }
  return -1;
}

int iMovePopup(DWORD popup, HWND view, const RECT* rect) {
  Popup* p = Find(popup);
  if (!p || !p->IsGraph() || !rect) return -1;
  // A null or dead view keeps the former one, and the rectangle is still taken. Nothing is
  // invalidated here, so the repaint is up to the caller.
  if (view && IsWindow(view)) p->view = view;
  p->rect = *rect;
  return 0;
}

int iDrawPopup(DWORD popup, HDC dc) {
  Popup* p = Find(popup);
  if (!p || !p->IsGraph() || !dc) return -1;
  // Staying blank on request counts as success, so the answer is 0 and not -1.
  if (p->state == POPUP_STATE_QUIET) return 0;
  flomen::detail::DrawGraph(*p, dc, p->rect);
  return 0;
}

int iRemovePopupSeries(DWORD popup, const NETADDR* addr, int series) {
  Popup* p = Find(popup);
  if (!p || !p->IsGraph() || series < 0 || series >= flomen::detail::kMaxSeries) return -1;
  flomen::detail::Series& s = p->series[series];
  if (!s.used) return -1;
  // The address must agree with the series, so a stale id cannot remove a series of another
  // device. A null addr matches only a series that has no address.
  if (addr && !bIsAddrEqual(addr, &s.target.addr)) return -1;
  if (!addr && !bIsAddrEmpty(&s.target.addr)) return -1;
  // Made empty in place (GCC 12 at -O3 falsely finds the strings of an
  // assigned temporary uninitialised).
  std::destroy_at(&s);
  // The serial goes back to 0, which AddSeries does not give as it counts from 1, so a late answer
  // for the old series no longer matches.
  std::construct_at(&s);
  if (p->state == POPUP_STATE_DRAWING && IsWindow(p->view)) InvalidateRect(p->view, &p->rect, TRUE);
  if (IsWindowVisible(p->hwnd)) InvalidateRect(p->hwnd, nullptr, TRUE);
  return 0;
}

void vPutPopupValue(DWORD popup, HGLOBAL value, int series) {
  Popup* p = Find(popup);
  if (!p || !p->IsFedGraph() || series < 0 || series >= flomen::detail::kMaxSeries) return;
  if (!p->series[series].used) return;
  win::GlobalLockGuard g(value);
  // The value is read as 4 bytes, so a smaller block is ignored.
  if (!g || g.size() < 4) return;
  // Signed: 0xFFFFFFFF becomes -1, which is stored as it is and drawn on the base line.
  const double v = static_cast<double>(static_cast<std::int32_t>(le::rd32(g.data(), 0)));
  flomen::detail::AddPoint(*p, series, v);
}

namespace flomen {

void RegisterFlomenModule() {
  win::RegisterModule(kFlomenModule, {
                                         win::Export("dwCreatePopup", &dwCreatePopup, FLOMEN_ORD_CREATEPOPUP),
                                         win::Export("iSetPopupState", &iSetPopupState, FLOMEN_ORD_SETPOPUPSTATE),
                                         win::Export("iMovePopup", &iMovePopup, FLOMEN_ORD_MOVEPOPUP),
                                         win::Export("vDestroyPopup", &vDestroyPopup, FLOMEN_ORD_DESTROYPOPUP),
                                         win::Export("iDrawPopup", &iDrawPopup, FLOMEN_ORD_DRAWPOPUP),
                                         win::Export("iRemovePopupSeries", &iRemovePopupSeries,
                                                     FLOMEN_ORD_REMOVEPOPUPSERIES),
                                         win::Export("vPutPopupValue", &vPutPopupValue, FLOMEN_ORD_PUTPOPUPVALUE),
                                         win::Export("vOpenPopupView", &vOpenPopupView, FLOMEN_ORD_OPENPOPUPVIEW),
                                     });
}

std::size_t LivePopups() { return detail::reg().popups.size(); }

HWND PopupWindow(DWORD popup) {
  Popup* p = Find(popup);
  return p ? p->hwnd : HWND{};
}

// -1 means no such pop-up, 0 one that has not reported yet.
int ReportCount(DWORD popup) {
  Popup* p = Find(popup);
  return p ? p->reports : -1;
}

// A copy, oldest point first. An unknown pop-up, a bad series number and a series without points
// all give an empty list.
std::vector<double> SeriesPoints(DWORD popup, int series) {
  Popup* p = Find(popup);
  if (!p || series < 0 || series >= detail::kMaxSeries) return {};
  return {p->series[series].points.begin(), p->series[series].points.end()};
}

}  // namespace flomen
