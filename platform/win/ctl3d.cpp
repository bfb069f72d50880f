// CTL3D: registration state and the call log.
#include "platform/win/ctl3d.h"

#include <algorithm>

namespace {

// Keeps two lists of instance handles and a call log in one function-local static that the CTL3D
// entry points share. Each entry point works out its answer from the lists, then passes it through
// logged, which records the call and returns the answer. An instance must register before it can
// auto-subclass, and the subclassing list stays a subset of the registered one because
// unregistering removes the handle from both.
struct State {
  std::vector<HINSTANCE> registered;
  std::vector<HINSTANCE> subclassing;
  std::vector<win::Ctl3dCall> log;
};

State& state() {
  static State s;
  return s;
}

bool contains(const std::vector<HINSTANCE>& v, HINSTANCE h) { return std::find(v.begin(), v.end(), h) != v.end(); }

void erase(std::vector<HINSTANCE>& v, HINSTANCE h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

BOOL logged(const char* call, HINSTANCE instance, BOOL result) {
  state().log.push_back({call, instance, result});
  return result;
}

}  // namespace

BOOL Ctl3dRegister(HINSTANCE instance) {
  State& s = state();
  if (!contains(s.registered, instance)) s.registered.push_back(instance);
  return logged("Ctl3dRegister", instance, TRUE);
}

BOOL Ctl3dAutoSubclass(HINSTANCE instance) {
  State& s = state();
  bool ok = contains(s.registered, instance);
  if (ok && !contains(s.subclassing, instance)) s.subclassing.push_back(instance);
  return logged("Ctl3dAutoSubclass", instance, ok ? TRUE : FALSE);
}

BOOL Ctl3dColorChange() { return logged("Ctl3dColorChange", HINSTANCE{}, state().registered.empty() ? FALSE : TRUE); }

BOOL Ctl3dUnregister(HINSTANCE instance) {
  State& s = state();
  bool ok = contains(s.registered, instance);
  erase(s.registered, instance);
  erase(s.subclassing, instance);
  return logged("Ctl3dUnregister", instance, ok ? TRUE : FALSE);
}

namespace win {

const std::vector<Ctl3dCall>& Ctl3dLog() { return state().log; }

bool Ctl3dSubclassing() { return !state().subclassing.empty(); }

// Assigning a fresh State empties the log in place, so a reference obtained from Ctl3dLog stays
// bound but the entries read through it are gone.
void ResetCtl3d() { state() = State{}; }

}  // namespace win
