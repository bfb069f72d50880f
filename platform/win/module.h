// Modules: the registry of built-in libraries and program instances, their
// exports and their string tables.
//
// The programs load the suite's libraries by name ("TPWIN.DLL", "KELPIE.DLL",
// "SSPP20.VBX") and look their entries up by name. Here each such library is
// a module registered in code: a name, a table of typed exports and
// optionally a string table; a program instance is a module too, registered
// under its program name, and its string table is the program's. Nothing is
// ever loaded from disk. Registration is an explicit call made at start-up
// (static initializers in static libraries get dropped when unreferenced).
// Tests mark a module missing or an export absent to exercise the callers'
// failure paths. One thread only.
//
// Handles: a module's HINSTANCE is given when it is registered, is at least
// HINSTANCE_ERROR (32) and stays the same while the module is registered; it
// is valid for GetProcAddress and LoadString while the module is loaded (its
// load count is above 0; a program instance is loaded from its registration).
// LoadLibrary answers an error code below 32 instead of a handle:
// kModuleFileNotFound (2) for a module that is not registered, is marked
// missing, or for an empty name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/win/windef.h"

// An export's address as GetProcAddress answers it; call it only after
// turning it back into its own type (win::GetProc does that checked).
using FARPROC = void (*)();

// LoadLibrary results below this are error codes, not handles.
constexpr WORD HINSTANCE_ERROR = 32;

namespace win {

// LoadLibrary's code for a module that cannot be found.
constexpr WORD kModuleFileNotFound = 2;

// One export: a name, an optional ordinal (0 = none) and a function of any
// type, kept with its type so that GetProc hands it back only as that type.
class Export {
 public:
  template <class F>
    requires std::is_function_v<F>
  Export(std::string name, F* fn, WORD ordinal = 0)
      : name_(std::move(name)), ordinal_(ordinal), fn_(reinterpret_cast<FARPROC>(fn)), type_(&typeid(F)) {}

  const std::string& name() const { return name_; }
  WORD ordinal() const { return ordinal_; }
  FARPROC address() const { return fn_; }
  const std::type_info& type() const { return *type_; }

 private:
  std::string name_;
  WORD ordinal_;
  FARPROC fn_;
  const std::type_info* type_;
};

// A module's strings by id. A command string is "prompt\ntip text".
using StringTable = std::map<UINT, std::string>;

// Registers a library module (load count 0) and answers its handle. Names
// match without regard to case. Registering a name again replaces its exports
// and strings and keeps its handle and load count.
HINSTANCE RegisterModule(std::string_view name, std::vector<Export> exports, StringTable strings = {});

// Registers a program instance: a module that is loaded from the start (load
// count 1) and whose handle the program passes to LoadString. `exe` is the
// path GetModuleFileName answers for it (empty: the running executable).
HINSTANCE RegisterProgram(std::string_view name, StringTable strings = {}, std::string exe = {});

// Replaces the string table of a registered module. False for a handle that
// is no registered module.
bool SetStringTable(HINSTANCE module, StringTable strings);

// Removes a module; its handle becomes invalid. False when not registered.
bool UnregisterModule(std::string_view name);

// Marks a module as missing: LoadLibrary then fails for it (a module that is
// already loaded stays usable through the handles given out). May be set
// before the module is registered.
void SetModuleMissing(std::string_view name, bool missing);

// Marks an export of a module as absent: GetProcAddress then answers null for
// it, by name and by ordinal. Export names match with case.
void SetExportAbsent(std::string_view module, std::string_view exportName, bool absent);

namespace detail {
// The export of a loaded module by name (when `name` is not null) or by
// ordinal, when it is present and of type `type` (typeid(void): of any
// type); else null.
FARPROC FindExport(HINSTANCE module, const char* name, WORD ordinal, const std::type_info& type);
}  // namespace detail

// The export `name` of a loaded module as a pointer to its own function type
// F, e.g. GetProc<int(HWND, int)>(h, "iInitWinSockDll"). Null when the module
// is not loaded, the export is missing or absent, or it has another type (F
// must be the registered type exactly; noexcept is part of it).
template <class F>
  requires std::is_function_v<F>
F* GetProc(HINSTANCE module, const char* name) {
  if (!name) return nullptr;
  return reinterpret_cast<F*>(detail::FindExport(module, name, 0, typeid(F)));
}

// The same by ordinal.
template <class F>
  requires std::is_function_v<F>
F* GetProcOrdinal(HINSTANCE module, WORD ordinal) {
  if (ordinal == 0) return nullptr;
  return reinterpret_cast<F*>(detail::FindExport(module, nullptr, ordinal, typeid(F)));
}

// The string `id` of a loaded module, whole; nullopt when there is none.
std::optional<std::string_view> FindString(HINSTANCE module, UINT id);

}  // namespace win

// Loads a registered module by name and answers its handle, raising its load
// count; an error code below HINSTANCE_ERROR when it cannot. A directory part
// of the name is ignored (nothing is read from disk) and a name without an
// extension means the ".DLL" of that name.
HINSTANCE LoadLibrary(const char* name);

// Lowers the load count; the module is unloaded at 0. FALSE for a handle
// that is not a loaded module.
BOOL FreeLibrary(HINSTANCE module);

// The address of an export by name, or by ordinal when `name` is an ordinal
// value below 0x10000 in pointer form; null when missing or absent. Prefer
// win::GetProc, which checks the function type.
FARPROC GetProcAddress(HINSTANCE module, const char* name);

// The handle of a loaded module by name (or by name without its extension),
// null when it is not loaded.
HINSTANCE GetModuleHandle(const char* name);

// The load count of a module; 0 for a handle that is not a loaded module.
int GetModuleUsage(HINSTANCE module);

// Copies the module's file name (at most size - 1 characters and a NUL) and
// answers its length: a program's executable path, a library's registered
// name. 0 for a handle that is not a loaded module.
int GetModuleFileName(HINSTANCE module, char* buf, int size);

// Copies string `id` of the module's string table to buf: at most size - 1
// characters and a NUL. Answers the number of characters copied, 0 when the
// module is not loaded or has no string `id` (buf then holds "").
int LoadString(HINSTANCE module, UINT id, char* buf, int size);
