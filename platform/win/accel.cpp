// Accelerator tables: registered tables of a module, tables made at run
// time, and TranslateAccelerator. Called by the programs' message loops (the
// class library's frames).
#include <map>

#include "platform/win/handle.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"

namespace win::detail {
// Turns key messages into WM_COMMAND by tables of key, modifiers and command. A table registered
// under a module and name gets its handle at the first LoadAccelerators and keeps it for later
// loads, while CreateAcceleratorTable makes one without a name. Both kinds share one static
// Accels, so TranslateAccelerator and DestroyAcceleratorTable treat them alike.
bool CommandDisabled(HWND hwnd, UINT id);  // menu.cpp
}

namespace {

struct Table {
  std::vector<ACCEL> entries;
};

struct Accels {
  HandleTable<HACCEL, Table> table;
  win::ResourceTable<std::vector<ACCEL>> resources;
  std::map<std::pair<WORD, std::string>, HACCEL> loaded;
};

Accels& accels() {
  static Accels a;
  return a;
}

bool down(int vk) { return GetKeyState(vk) < 0; }

}  // namespace

namespace win {

void RegisterAccelerators(HINSTANCE module, const char* name, std::vector<ACCEL> table) {
  Accels& a = accels();
  a.resources.Add(module, name, std::move(table));
  // A table loaded before keeps its handle and takes the new entries.
  auto it = a.loaded.find({module.raw(), ResourceKey(name)});
  // The argument was moved into the resources above, so the new entries are copied from there.
  if (it != a.loaded.end())
    if (Table* t = a.table.Get(it->second)) t->entries = *a.resources.Find(module, name);
}

}  // namespace win

HACCEL LoadAccelerators(HINSTANCE module, const char* name) {
  Accels& a = accels();
  const std::vector<ACCEL>* entries = a.resources.Find(module, name);
  if (!entries) return HACCEL{};
  auto key = std::make_pair(module.raw(), win::ResourceKey(name));
  auto it = a.loaded.find(key);
  // A second load shares the handle and no count is kept: one DestroyAcceleratorTable ends it for
  // all holders.
  if (it != a.loaded.end() && a.table.Get(it->second)) return it->second;
  HACCEL h = a.table.Add(std::make_unique<Table>(Table{*entries}));
  a.loaded[key] = h;
  return h;
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return HACCEL{};
  return accels().table.Add(std::make_unique<Table>(Table{std::vector<ACCEL>(entries, entries + count)}));
}

BOOL DestroyAcceleratorTable(HACCEL accel) {
  Accels& a = accels();
  for (auto it = a.loaded.begin(); it != a.loaded.end(); ++it)
    if (it->second == accel) {
      // Forgetting the name makes the next load build a new table from the registered entries.
      a.loaded.erase(it);
      break;
    }
  return a.table.Remove(accel) ? TRUE : FALSE;
}

int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg) {
  Table* t = accels().table.Get(accel);
  if (!t || !msg || !IsWindow(hwnd)) return 0;
  const UINT m = msg->message;
  const bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  const bool chr = m == WM_CHAR || m == WM_SYSCHAR;
  if (!key && !chr) return 0;
  const bool shift = down(VK_SHIFT), ctrl = down(VK_CONTROL);
  const bool alt = down(VK_MENU) || ((static_cast<DWORD>(msg->lParam) >> 29) & 1);
  for (const ACCEL& e : t->entries) {
    bool match;
    // Virtual keys match on key-down and need Shift, Ctrl and Alt exactly as flagged: an entry
    // with FCONTROL alone fails on Ctrl+Shift. Character entries check Alt only.
    if (e.fVirt & FVIRTKEY)
      match = key && e.key == (msg->wParam & 0xFF) && shift == ((e.fVirt & FSHIFT) != 0) &&
              ctrl == ((e.fVirt & FCONTROL) != 0) && alt == ((e.fVirt & FALT) != 0);
    else
      match = chr && e.key == (msg->wParam & 0xFFFF) && alt == ((e.fVirt & FALT) != 0);
    if (!match) continue;
    // A disabled command, or a window busy with the mouse, takes the key
    // without a command.
    if (win::detail::CommandDisabled(hwnd, e.cmd) || GetCapture()) return TRUE;
    if (IsWindow(hwnd)) SendMessage(hwnd, WM_COMMAND, e.cmd, MAKELPARAM(0, 1));
    // The command's handler may have destroyed the table, so neither t nor e may be read after the
    // send.
    return TRUE;
  }
  return 0;
}
