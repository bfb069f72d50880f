// PLENOR's description window: a modeless dialog per device address, on
// the platform's dialog calls (its template is built here), writing one
// change through plenor::Db. See include/plenor.h.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "include/plenor.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/ipc.h"
#include "platform/win/window.h"

namespace {

// Lets a user view and edit one device's record, with at most one open window for an address. Two
// maps kept in step carry the state: address bytes to window, and window to address. iShowDescribe
// loads the device, creates the dialog, enters it in both maps and fills the fields. OK leads
// through DescProc to Save, which finds the address by window, and WM_DESTROY removes both
// entries. The message loop has to offer its messages to bPreTranslateDescMsg, or Tab, Enter and
// Esc do not work as dialog keys.
std::map<std::string, HWND>& Windows() {
  static std::map<std::string, HWND> m;
  return m;
}

// The address of each open window (the map's key).
std::map<HWND, NETADDR>& Addresses() {
  static std::map<HWND, NETADDR> m;
  return m;
}

// The length is passed explicitly, so zero bytes inside an address stay part of the key instead of
// ending it.
std::string Key(const NETADDR& a) { return std::string(reinterpret_cast<const char*>(a.bytes), NETADDR_SIZE); }

const win::DialogTemplate& Template() {
  static const win::DialogTemplate t = [] {
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    constexpr DWORD kEdit = kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    win::DialogTemplate d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE;
    d.x = 20;
    d.y = 20;
    d.cx = 200;
    d.cy = 110;
    d.caption = "Device Description";
    d.point_size = 8;
    d.font = "MS Sans Serif";
    // The order of the items is the tab order. The address is a static text with an id, because
    // Fill writes it but the user may not change it; the plain labels have id 0 since no code
    // looks them up.
    d.items = {
        {"STATIC", "Name:", 0, kChild | SS_LEFT, 6, 8, 60, 8},
        {"EDIT", "", static_cast<WORD>(plenor::kDescName), kEdit | WS_GROUP, 70, 6, 124, 12},
        {"STATIC", "Address:", 0, kChild | SS_LEFT, 6, 24, 60, 8},
        {"STATIC", "", static_cast<WORD>(plenor::kDescAddress), kChild | SS_LEFT, 70, 24, 124, 8},
        {"STATIC", "Type:", 0, kChild | SS_LEFT, 6, 40, 60, 8},
        {"EDIT", "", static_cast<WORD>(plenor::kDescType), kEdit, 70, 38, 50, 12},
        {"STATIC", "Time-out (ms):", 0, kChild | SS_LEFT, 6, 56, 60, 8},
        {"EDIT", "", static_cast<WORD>(plenor::kDescTimeout), kEdit, 70, 54, 50, 12},
        {"STATIC", "Poll (s):", 0, kChild | SS_LEFT, 6, 72, 60, 8},
        {"EDIT", "", static_cast<WORD>(plenor::kDescPoll), kEdit, 70, 70, 50, 12},
        {"BUTTON", "OK", static_cast<WORD>(IDOK), kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 90, 50, 14},
        {"BUTTON", "Cancel", static_cast<WORD>(IDCANCEL), kChild | BS_PUSHBUTTON | WS_TABSTOP, 110, 90, 50, 14},
    };
    return d;
  }();
  return t;
}

void Fill(HWND dlg, const plenor::Device& d) {
  SetDlgItemText(dlg, plenor::kDescName, d.name.c_str());
  SetDlgItemText(dlg, plenor::kDescAddress, corvan::FormatAddrText(d.addr).c_str());
  SetDlgItemInt(dlg, plenor::kDescType, d.type, FALSE);
  SetDlgItemInt(dlg, plenor::kDescTimeout, d.timeout_ms, FALSE);
  SetDlgItemInt(dlg, plenor::kDescPoll, d.poll_seconds, FALSE);
}

void Refuse(HWND dlg, const char* text) { MessageBox(dlg, text, "Device Description", MB_OK | MB_ICONINFORMATION); }

// OK: the values read and checked, one change written. False (the window
// stays) when something was refused.
bool Save(HWND dlg) {
  // A dialog without an entry has no device to write to, so it reports success and simply closes.
  auto it = Addresses().find(dlg);
  if (it == Addresses().end()) return true;
  // The buffer is far larger than the permitted name, so an overlong entry is seen as too long and
  // refused rather than silently cut to fit.
  char name[256] = {};
  GetDlgItemText(dlg, plenor::kDescName, name, sizeof name);
  if (std::strlen(name) > PL_NAME_MAX) {
    Refuse(dlg, "The name holds at most 40 characters.");
    return false;
  }
  // The flags tell a typed 0 from an empty or non-numeric field, as GetDlgItemInt returns 0 for
  // both.
  BOOL ok_type = FALSE, ok_timeout = FALSE, ok_poll = FALSE;
  const UINT type = GetDlgItemInt(dlg, plenor::kDescType, &ok_type, FALSE);
  const UINT timeout = GetDlgItemInt(dlg, plenor::kDescTimeout, &ok_timeout, FALSE);
  const UINT poll = GetDlgItemInt(dlg, plenor::kDescPoll, &ok_poll, FALSE);
  if (!ok_type || !ok_poll) {
    Refuse(dlg, "The type and the poll interval are numbers from 0 to 65535.");
    return false;
  }
  if (!ok_timeout || timeout == 0) {
    Refuse(dlg, "The time-out is a number of milliseconds from 1 to 65535.");
    return false;
  }
  // The record is read again now, and four fields are replaced in it. Whatever else it holds goes
  // to Change as the database has it at this moment, not as it was when the window opened.
  plenor::Db db;
  plenor::Device d;
  if (db.Open(plenor::DbPath()) != PL_OK || db.Get(it->second, &d) != PL_OK) {
    Refuse(dlg, "The device is no longer in the device database.");
    return false;
  }
  d.name = name;
  d.type = static_cast<WORD>(type);
  d.timeout_ms = static_cast<WORD>(timeout);
  d.poll_seconds = static_cast<WORD>(poll);
  DWORD key = 0;
  const int r = db.Change(d, &key);
  if (r == PL_RC_BADVALUE) {
    Refuse(dlg, "The name holds no control characters.");
    return false;
  }
  if (r != PL_OK) {
    Refuse(dlg, "The device database cannot be written.");
    return false;
  }
  win::ipc::BroadcastRegisteredMessage(kDbChangeMessage, 0, static_cast<LPARAM>(key));
  return true;
}

BOOL DescProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    // This arrives inside CreateDialogIndirectParam, before iShowDescribe has entered the window
    // in the maps, so the fields cannot be filled from here.
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        if (Save(dlg)) DestroyWindow(dlg);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        DestroyWindow(dlg);
        return TRUE;
      }
      return FALSE;
    // Cleaning up here covers each way the window can go, including destruction along with its
    // owner. Windows() is erased first because its key comes from the entry that the second erase
    // removes.
    case WM_DESTROY: {
      auto it = Addresses().find(dlg);
      if (it != Addresses().end()) {
        Windows().erase(Key(it->second));
        Addresses().erase(it);
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace

int iShowDescribe(HWND owner, const char* /*kind*/, WORD /*id*/, const NETADDR* addr, const char* /*text*/, WORD,
                  WORD, WORD /*show*/) {
  if (!addr || bIsAddrEmpty(addr)) return 0;
  auto open = Windows().find(Key(*addr));
  // If an entry's window no longer exists, the code goes on to create a new one, which replaces
  // the old handle under the same key.
  if (open != Windows().end() && IsWindow(open->second)) {
    SetActiveWindow(open->second);
    return 1;
  }
  plenor::Db db;
  plenor::Device d;
  const std::string path = plenor::DbPath();
  // The device is loaded before any window is created, so an unknown address returns 0 without
  // flashing up an empty dialog.
  if (path.empty() || db.Open(path) != PL_OK || db.Get(*addr, &d) != PL_OK) return 0;
  const HWND dlg = CreateDialogIndirectParam(HINSTANCE{}, &Template(), owner, DescProc, 0);
  if (!dlg) return 0;
  Windows()[Key(*addr)] = dlg;
  Addresses()[dlg] = *addr;
  Fill(dlg, d);
  return 1;
}

BOOL bPreTranslateDescMsg(MSG* msg) {
  if (!msg) return FALSE;
  // A dialog may close while it handles the key: walk a copy.
  std::vector<HWND> open;
  for (const auto& [key, dlg] : Windows()) open.push_back(dlg);
  for (HWND dlg : open)
    if (IsWindow(dlg) && IsDialogMessage(dlg, msg)) return TRUE;
  return FALSE;
}

namespace plenor {
std::size_t OpenDescriptions() { return Windows().size(); }
// Uses find, not the index operator, so that asking about an address adds no empty entry to the
// count of OpenDescriptions.
HWND DescriptionOf(const NETADDR& addr) {
  auto it = Windows().find(Key(addr));
  return it == Windows().end() ? HWND{} : it->second;
}
}  // namespace plenor
