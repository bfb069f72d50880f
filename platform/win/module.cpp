// The module registry: registration, load counts, export look-up with its
// type check, the missing and absent marks of the tests, and string tables.
// Called by the programs (LoadLibrary, GetProcAddress, LoadString) and by the
// start-up code of each program and suite library, which registers them.
#include "platform/win/module.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace {

// Keeps one process-wide table of modules and answers the load, look-up and string calls from it.
// Register creates or refreshes a record; after that, Find resolves names and Loaded resolves
// handles, treating a record with load count 0 as unknown. So a library's exports and strings can
// be reached only after LoadLibrary has raised its count. The missing and absent marks are stored
// by name beside the modules, so they may precede a record and outlive it. There is no locking.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool SameNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && LowerCopy(a) == LowerCopy(b); }

// The last component of a name that may carry a directory (either kind of
// separator).
std::string_view BaseName(std::string_view name) {
  // The colon cuts a bare drive prefix too: "C:TPWIN.DLL" gives "TPWIN.DLL". A name ending in a
  // separator gives an empty view, which Find rejects.
  std::size_t cut = name.find_last_of("/\\:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool HasExtension(std::string_view base) { return base.find('.') != std::string_view::npos; }

std::string_view Stem(std::string_view name) { return name.substr(0, name.rfind('.')); }

struct Module {
  std::string name;
  HINSTANCE handle;
  std::vector<win::Export> exports;
  win::StringTable strings;
  int count = 0;
  bool program = false;
  std::string exe;
};

struct Registry {
  // Held by pointer so that a Module* stays valid while the vector grows; erasing the record ends
  // it.
  std::vector<std::unique_ptr<Module>> modules;
  std::set<std::string> missing;                          // lower-cased module names
  std::set<std::pair<std::string, std::string>> absent;  // lower-cased module, export
  WORD next = HINSTANCE_ERROR;
};

Registry& registry() {
  static Registry r;
  return r;
}

Module* ByName(std::string_view name) {
  for (auto& m : registry().modules)
    if (SameNoCase(m->name, name)) return m.get();
  return nullptr;
}

Module* ByHandle(HINSTANCE h) {
  for (auto& m : registry().modules)
    if (m->handle == h) return m.get();
  return nullptr;
}

Module* Loaded(HINSTANCE h) {
  Module* m = ByHandle(h);
  return (m && m->count > 0) ? m : nullptr;
}

// The module a program means by `name`: the name itself, then for a name
// without an extension the ".DLL" of it, then (when `stems`) a module whose
// name without its extension is the name.
Module* Find(const char* name, bool stems) {
  if (!name) return nullptr;
  std::string_view base = BaseName(name);
  if (base.empty()) return nullptr;
  if (Module* m = ByName(base)) return m;
  // A given extension is final: "SSPP20.DLL" does not fall back to "SSPP20.VBX".
  if (HasExtension(base)) return nullptr;
  if (Module* m = ByName(std::string(base) + ".DLL")) return m;
  if (!stems) return nullptr;
  for (auto& m : registry().modules)
    if (SameNoCase(Stem(m->name), base)) return m.get();
  return nullptr;
}

HINSTANCE NewHandle() {
  Registry& r = registry();
  // The search resumes after the last handle given, so the handle of a removed module is not
  // reused until the counter wraps. After 0xFFFF it wraps to 0, and the loop steps over 0 to 31 to
  // reach 32.
  WORD v = r.next;
  while (v < HINSTANCE_ERROR || ByHandle(HINSTANCE{v})) v = static_cast<WORD>(v + 1);
  r.next = static_cast<WORD>(v + 1);
  return HINSTANCE{v};
}

Module* Register(std::string_view name, std::vector<win::Export> exports, win::StringTable strings) {
  assert(!name.empty());
  Module* m = ByName(name);
  if (!m) {
    // Handles 32 to 0xFFFF are 65504 values and at most 65503 modules are kept, so NewHandle's
    // search finds a free one and ends.
    if (registry().modules.size() >= 0xFFFF - HINSTANCE_ERROR) return nullptr;
    auto fresh = std::make_unique<Module>();
    fresh->name = std::string(name);
    fresh->handle = NewHandle();
    m = fresh.get();
    registry().modules.push_back(std::move(fresh));
  }
  m->exports = std::move(exports);
  m->strings = std::move(strings);
  return m;
}

// Answers the characters copied without the NUL: "KELPIE" into a size of 5 gives "KELP" and 4.
// Size 1 stores only the NUL; a null buffer or a size of 0 or less stores nothing.
int CopyText(std::string_view text, char* buf, int size) {
  if (!buf || size <= 0) return 0;
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (n) std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

std::string RunningExecutable() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

namespace win {

HINSTANCE RegisterModule(std::string_view name, std::vector<Export> exports, StringTable strings) {
  Module* m = Register(name, std::move(exports), std::move(strings));
  return m ? m->handle : HINSTANCE{};
}

HINSTANCE RegisterProgram(std::string_view name, StringTable strings, std::string exe) {
  Module* m = Register(name, {}, std::move(strings));
  if (!m) return HINSTANCE{};
  m->program = true;
  m->exe = std::move(exe);
  if (m->count == 0) m->count = 1;
  return m->handle;
}

bool SetStringTable(HINSTANCE module, StringTable strings) {
  Module* m = ByHandle(module);
  if (!m) return false;
  m->strings = std::move(strings);
  return true;
}

bool UnregisterModule(std::string_view name) {
  auto& mods = registry().modules;
  auto it = std::find_if(mods.begin(), mods.end(), [&](const auto& m) { return SameNoCase(m->name, name); });
  if (it == mods.end()) return false;
  mods.erase(it);
  return true;
}

void SetModuleMissing(std::string_view name, bool missing) {
  std::string key = LowerCopy(name);
  if (missing)
    registry().missing.insert(key);
  else
    registry().missing.erase(key);
}

void SetExportAbsent(std::string_view module, std::string_view exportName, bool absent) {
  std::pair<std::string, std::string> key{LowerCopy(module), std::string(exportName)};
  if (absent)
    registry().absent.insert(key);
  else
    registry().absent.erase(key);
}

namespace detail {

FARPROC FindExport(HINSTANCE module, const char* name, WORD ordinal, const std::type_info& type) {
  const Module* m = Loaded(module);
  if (!m) return nullptr;
  // The first export that matches decides: when it is marked absent or has another type, the
  // answer is null and later entries are not tried.
  for (const Export& e : m->exports) {
    bool match = name ? e.name() == name : (ordinal != 0 && e.ordinal() == ordinal);
    if (!match) continue;
    if (registry().absent.count({LowerCopy(m->name), e.name()})) return nullptr;
    // typeid(void) is the untyped GetProcAddress.
    if (&type != &typeid(void) && e.type() != type) return nullptr;
    return e.address();
  }
  return nullptr;
}

}  // namespace detail

std::optional<std::string_view> FindString(HINSTANCE module, UINT id) {
  const Module* m = Loaded(module);
  if (!m) return std::nullopt;
  auto it = m->strings.find(id);
  if (it == m->strings.end()) return std::nullopt;
  // The view points into the stored table, so it ends when the table is replaced or the module is
  // unregistered.
  return std::string_view(it->second);
}

}  // namespace win

HINSTANCE LoadLibrary(const char* name) {
  Module* m = Find(name, false);
  // The mark is tested against the registered name, so marking "TPWIN.DLL" also fails a load of
  // "tpwin".
  if (!m || registry().missing.count(LowerCopy(m->name))) return HINSTANCE{win::kModuleFileNotFound};
  if (m->count < 0xFFFF) ++m->count;
  return m->handle;
}

BOOL FreeLibrary(HINSTANCE module) {
  Module* m = Loaded(module);
  if (!m) return FALSE;
  // At 0 the record stays in the registry, so a later LoadLibrary answers the same handle.
  --m->count;
  return TRUE;
}

FARPROC GetProcAddress(HINSTANCE module, const char* name) {
  auto value = reinterpret_cast<std::uintptr_t>(name);
  if (value == 0) return nullptr;
  if (value <= 0xFFFF) return win::detail::FindExport(module, nullptr, static_cast<WORD>(value), typeid(void));
  return win::detail::FindExport(module, name, 0, typeid(void));
}

HINSTANCE GetModuleHandle(const char* name) {
  // Stems are allowed here, so "SSPP20" finds a loaded "SSPP20.VBX", which LoadLibrary would not
  // find by that name.
  const Module* m = Find(name, true);
  return (m && m->count > 0) ? m->handle : HINSTANCE{};
}

int GetModuleUsage(HINSTANCE module) {
  const Module* m = Loaded(module);
  return m ? m->count : 0;
}

int GetModuleFileName(HINSTANCE module, char* buf, int size) {
  const Module* m = Loaded(module);
  if (!m) {
    CopyText("", buf, size);
    return 0;
  }
  if (!m->program) return CopyText(m->name, buf, size);
  // The conditional makes a temporary string that lives until the call returns, so the view
  // CopyText reads stays valid.
  return CopyText(m->exe.empty() ? RunningExecutable() : m->exe, buf, size);
}

int LoadString(HINSTANCE module, UINT id, char* buf, int size) {
  std::optional<std::string_view> text = win::FindString(module, id);
  return CopyText(text ? *text : std::string_view(), buf, size);
}
