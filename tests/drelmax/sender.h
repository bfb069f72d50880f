// A stand-in for the windows that edit entries for DRELMAX's main frame
// (the wizards, the Add/Modify dialog, the status view): it records what
// the frame made it with and what the frame told it, and hands the frame
// the entry and node blocks a test gives it, with the message the real
// window would send. Installed as the frame's window maker for the life of
// a Senders object. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drelmax/mainfrm.h"
#include "drelmax/secwnds.h"
#include "drelmax/sectable.h"
#include "include/corvan.h"
#include "platform/afx/wnd.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"

namespace drelmaxtest {

class Sender;

// What the makers saw and made, shared by one test.
struct SenderLog {
  std::vector<SecWindowRequest> requests;
  std::vector<Sender*> live;
  bool refuse = false;      // make nothing
  int choice = SW_NOT_AVAILABLE;  // the wizard selection dialog's answer
  int selections = 0;       // times the selection dialog ran
  // Texts of the last node access wizard's two blocks.
  std::vector<std::string> access_texts, action_texts;
};
inline SenderLog* g_log = nullptr;

inline std::vector<std::string> BlockTexts(HGLOBAL h) {
  std::vector<std::string> out;
  win::GlobalLockGuard g(h);
  if (!g) return out;
  const char* p = reinterpret_cast<const char*>(g.data());
  for (std::size_t at = 0; at < g.size() && p[at] != '\0';) {
    out.emplace_back(p + at);
    at += out.back().size() + 1;
  }
  return out;
}

inline HGLOBAL EntryBlock(const BYTE* entry) {
  const HGLOBAL h = hAllocMem(CVM_SHARE, secentry::kSize, "sender.h", __LINE__);
  win::GlobalLockGuard g(h);
  std::memcpy(g.data(), entry, secentry::kSize);
  return h;
}

// A node input list of the MACs ("Allowed", no host name), ended by an
// empty row; null for none.
inline HGLOBAL NodeBlock(const std::vector<std::string>& macs) {
  if (macs.empty()) return HGLOBAL{};
  const HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>((macs.size() + 1) * nodeinput::kSize), "sender.h", __LINE__);
  win::GlobalLockGuard g(h);
  for (std::size_t i = 0; i < macs.size(); ++i) {
    BYTE* row = g.data() + i * nodeinput::kSize;
    le::put_text(row, nodeinput::szMACAddr, macs[i].c_str());
    le::put_text(row, nodeinput::szAccessType, "Allowed");
  }
  return h;
}

class Sender : public CSecWindowLink {
 public:
  explicit Sender(const SecWindowRequest& r) : kind(r.kind), mode(r.mode) {
    if (r.entry) std::memcpy(start, r.entry, sizeof start);
    if (r.host_params) params.assign(r.host_params, r.host_params + SW_HOST_PARAMS_SIZE);
    access_ = r.access_texts;
    actions_ = r.action_texts;
    g_log->access_texts = access_ ? BlockTexts(access_) : std::vector<std::string>{};
    g_log->action_texts = actions_ ? BlockTexts(actions_) : std::vector<std::string>{};
    window_.CreateEx(0, nullptr, "sender", WS_POPUP, 0, 0, 10, 10, HWND{}, HMENU{});
    g_log->live.push_back(this);
  }
  ~Sender() override {
    std::erase(g_log->live, this);
    for (HGLOBAL h : {access_, actions_, entry_, nodes_})
      if (h) GlobalFree(h);
    window_.DestroyWindow();
  }
  CWnd* Window() override { return &window_; }
  HGLOBAL TakeEntryBlock() override { return std::exchange(entry_, HGLOBAL{}); }
  HGLOBAL TakeNodeInfo(WORD* segment_type, WORD* segment, char* segment_text, char* access_enum) override {
    *segment_type = segment_type_;
    *segment = segment_;
    std::strcpy(segment_text, "");
    std::strcpy(access_enum, "nodeAllow");
    return std::exchange(nodes_, HGLOBAL{});
  }
  HGLOBAL GetEntryBlock() override { return TakeEntryBlock(); }
  void SetEntryState(WORD state) override { states.push_back(state); }
  void SetListRow(LONG row) override { rows.push_back(row); }
  LONG GetListRow() override { return rows.empty() ? 0 : rows.back(); }

  // Hands the frame the entry and the nodes with the message of its kind:
  // sent for the node access wizard and the dialog, posted (and pumped) for
  // the KelSecure wizard.
  void Hand(CMainFrame* f, const BYTE* entry, const std::vector<std::string>& macs = {}, WORD segment_type = 1,
            WORD segment = 1) {
    entry_ = EntryBlock(entry);
    nodes_ = NodeBlock(macs);
    segment_type_ = segment_type;
    segment_ = segment;
    switch (kind) {
      case SecWindowKind::kHostSecureWizard:
        f->PostMessage(WM_KS_HOST_ENTRY_CHANGE);
        win::PumpMessages();
        break;
      case SecWindowKind::kCfgDialog:
      case SecWindowKind::kQ4CfgDialog: f->SendMessage(WM_KS_CFGDLG_ENTRY_CHANGE); break;
      default: f->SendMessage(WM_KS_ENTRY_CHANGE); break;
    }
  }
  // The window closes: its done message, posted.
  void Close(CMainFrame* f) {
    const bool dialog = kind == SecWindowKind::kCfgDialog || kind == SecWindowKind::kQ4CfgDialog;
    f->PostMessage(kind == SecWindowKind::kStatusView ? WM_KS_STATUS_CLOSE
                   : dialog                           ? WM_KS_CFGDLG_DONE
                                                      : WM_KS_WIZ_ENTRY_DONE);
    win::PumpMessages();
  }

  SecWindowKind kind;
  WORD mode;
  BYTE start[secentry::kSize] = {};
  std::vector<BYTE> params;
  std::vector<WORD> states;
  std::vector<LONG> rows;

 private:
  CWnd window_;
  HGLOBAL access_{}, actions_{}, entry_{}, nodes_{};
  WORD segment_type_ = 0, segment_ = 0;
};

// Installs the senders for its life.
class Senders {
 public:
  Senders() {
    g_log = &log;
    SetSecWindowHooks(
        [](const SecWindowRequest& r) -> CSecWindowLink* {
          g_log->requests.push_back(r);
          if (g_log->refuse) return nullptr;
          return new Sender(r);
        },
        [](CWnd*) {
          ++g_log->selections;
          return g_log->choice;
        });
  }
  ~Senders() {
    SetSecWindowHooks(nullptr, nullptr);
    g_log = nullptr;
  }
  Senders(const Senders&) = delete;
  Senders& operator=(const Senders&) = delete;

  // The live sender of the kind, null when none.
  Sender* Of(SecWindowKind kind) const {
    for (Sender* s : log.live)
      if (s->kind == kind) return s;
    return nullptr;
  }

  SenderLog log;
};

}  // namespace drelmaxtest
