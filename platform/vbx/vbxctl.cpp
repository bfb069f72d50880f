// Property calls with their value conversions, event delivery, the window
// binding and the registry of control classes.
#include "platform/vbx/vbxctl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace vbx {
namespace {

// Folds just A to Z, so the result does not depend on the locale; bytes outside that range must
// match exactly.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A float as a 32-bit number, rounded; false when it does not fit.
bool RoundToLong(float f, LONG& out) {
  if (!std::isfinite(f)) return false;
  double r = std::nearbyint(static_cast<double>(f));
  // Compared as double, which holds both 32-bit limits exactly; converting an out-of-range value
  // first would be undefined behaviour.
  if (r < static_cast<double>(std::numeric_limits<LONG>::min()) ||
      r > static_cast<double>(std::numeric_limits<LONG>::max()))
    return false;
  out = static_cast<LONG>(r);
  return true;
}

// `v` converted to the kind that `type` keeps.
int Convert(PropType type, const Value& v, Value& out) {
  switch (type) {
    case PropType::Any:
      out = v;
      return kOk;
    case PropType::Text:
      if (!std::holds_alternative<std::string>(v)) return kErrTypeMismatch;
      out = v;
      return kOk;
    case PropType::Real:
      if (const LONG* n = std::get_if<LONG>(&v)) {
        // A float holds 24 significant bits, so large numbers lose their low digits: 16777217 is
        // kept as 16777216.
        out = static_cast<float>(*n);
        return kOk;
      }
      if (const float* f = std::get_if<float>(&v)) {
        if (!std::isfinite(*f)) return kErrInvalidValue;
        out = *f;
        return kOk;
      }
      return kErrTypeMismatch;
    default:
      break;
  }
  LONG n = 0;
  if (const LONG* p = std::get_if<LONG>(&v)) {
    n = *p;
  } else if (const float* f = std::get_if<float>(&v)) {
    if (!RoundToLong(*f, n)) return kErrInvalidValue;
  } else {
    return kErrTypeMismatch;
  }
  // Runs after rounding, so 0.4 becomes 0, while -1 becomes 1.
  if (type == PropType::Bool) n = n != 0 ? 1 : 0;
  // The range applies to the rounded number: 32767.5 rounds to 32768 and is refused.
  if (type == PropType::Short && (n < -32768 || n > 32767)) return kErrInvalidValue;
  out = n;
  return kOk;
}

// Two maps that mirror each other: each pair is added to and removed from both together. Neither
// owns the control.
struct Bindings {
  std::unordered_map<WORD, Control*> byWindow;
  std::unordered_map<const Control*, WORD> byControl;
};
Bindings& bindings() {
  static Bindings b;
  return b;
}

struct ClassEntry {
  std::string module;
  std::string name;
  ControlFactory make;
};
// Built on first call, so a registration made during static initialisation finds the list ready.
std::vector<ClassEntry>& classes() {
  static std::vector<ClassEntry> c;
  return c;
}

}  // namespace

// Drops the binding, so ControlOf cannot hand out a dangling pointer. The window's entry goes
// first because its key is read from the entry erased next.
Control::~Control() {
  Bindings& b = bindings();
  auto it = b.byControl.find(this);
  if (it != b.byControl.end()) {
    b.byWindow.erase(it->second);
    b.byControl.erase(it);
  }
}

// Binary search, correct only while the class lists its properties in ascending number. With
// numbers 2, 5 and 9, asking for 6 lands on 9, and the equality test turns that into null.
const PropDesc* Control::FindProp(WORD index) const {
  auto it = std::lower_bound(class_.props.begin(), class_.props.end(), index,
                             [](const PropDesc& p, WORD i) { return p.index < i; });
  return (it != class_.props.end() && it->index == index) ? &*it : nullptr;
}

const PropDesc* Control::FindProp(std::string_view name) const {
  for (const PropDesc& p : class_.props)
    if (SameNoCase(p.name, name)) return &p;
  return nullptr;
}

int Control::GetProp(WORD index, int arrayIndex, Value& out) {
  const PropDesc* p = FindProp(index);
  if (!p) return kErrNoProperty;
  if (p->flags & kPropWriteOnly) return kErrWriteOnly;
  // DoGet fills a local, so a read that fails halfway cannot disturb the caller's `out`.
  Value v;
  int rc = DoGet(*p, arrayIndex, v);
  if (rc == kOk) out = std::move(v);
  return rc;
}

int Control::GetProp(std::string_view name, int arrayIndex, Value& out) {
  const PropDesc* p = FindProp(name);
  // Goes on by number so that the flag checks stay in one place.
  return p ? GetProp(p->index, arrayIndex, out) : kErrNoProperty;
}

int Control::SetProp(WORD index, int arrayIndex, const Value& v) {
  const PropDesc* p = FindProp(index);
  if (!p) return kErrNoProperty;
  // Tested before the conversion, so a value of the wrong kind for a read-only property reports
  // kErrReadOnly, not kErrTypeMismatch.
  if (p->flags & kPropReadOnly) return kErrReadOnly;
  Value converted;
  int rc = Convert(p->type, v, converted);
  return rc == kOk ? DoSet(*p, arrayIndex, converted) : rc;
}

int Control::SetProp(std::string_view name, int arrayIndex, const Value& v) {
  const PropDesc* p = FindProp(name);
  return p ? SetProp(p->index, arrayIndex, v) : kErrNoProperty;
}

int Control::GetNum(WORD index, LONG& out, int arrayIndex) {
  Value v;
  int rc = GetProp(index, arrayIndex, v);
  if (rc != kOk) return rc;
  // Decides by the kind of value that came back, not the declared type, so an Any property works
  // when it holds a number or a float.
  if (const LONG* n = std::get_if<LONG>(&v)) {
    out = *n;
    return kOk;
  }
  if (const float* f = std::get_if<float>(&v)) return RoundToLong(*f, out) ? kOk : kErrInvalidValue;
  return kErrTypeMismatch;
}

int Control::GetFloat(WORD index, float& out, int arrayIndex) {
  Value v;
  int rc = GetProp(index, arrayIndex, v);
  if (rc != kOk) return rc;
  if (const float* f = std::get_if<float>(&v)) {
    out = *f;
    return kOk;
  }
  if (const LONG* n = std::get_if<LONG>(&v)) {
    out = static_cast<float>(*n);
    return kOk;
  }
  return kErrTypeMismatch;
}

int Control::GetText(WORD index, std::string& out, int arrayIndex) {
  Value v;
  int rc = GetProp(index, arrayIndex, v);
  if (rc != kOk) return rc;
  std::string* s = std::get_if<std::string>(&v);
  if (!s) return kErrTypeMismatch;
  out = std::move(*s);
  return kOk;
}

// The result is the position in the class's event list, the same number that OnEvent receives.
int Control::FindEvent(std::string_view name) const {
  for (std::size_t i = 0; i < class_.events.size(); ++i)
    if (SameNoCase(class_.events[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool Control::Fire(std::string_view event, std::span<LONG> args) {
  int e = FindEvent(event);
  if (e < 0 || !sink_) return false;
  const EventDesc& d = class_.events[static_cast<std::size_t>(e)];
  if (args.size() != d.args.size()) return false;
  sink_->OnEvent(*this, e, d, args);
  return true;
}

// The sink works on a temporary copy, so its changes are lost. To read back an argument such as
// Cancel, call the span overload.
bool Control::Fire(std::string_view event, std::initializer_list<LONG> args) {
  std::vector<LONG> values(args);
  return Fire(event, std::span<LONG>(values));
}

// Clears both sides' old pairings first, keeping the maps one to one. With window 1 showing A and
// window 2 showing B, binding 1 to B removes both pairs and leaves 1 with B; A and window 2 end up
// unbound. A null argument changes nothing.
bool BindWindow(HWND hwnd, Control* control) {
  if (!hwnd || !control) return false;
  UnbindWindow(hwnd);
  Bindings& b = bindings();
  auto old = b.byControl.find(control);
  if (old != b.byControl.end()) {
    b.byWindow.erase(old->second);
    b.byControl.erase(old);
  }
  b.byWindow[hwnd.raw()] = control;
  b.byControl[control] = hwnd.raw();
  return true;
}

void UnbindWindow(HWND hwnd) {
  Bindings& b = bindings();
  auto it = b.byWindow.find(hwnd.raw());
  if (it == b.byWindow.end()) return;
  // Must come before the next erase, which invalidates `it`. The control itself is not deleted.
  b.byControl.erase(it->second);
  b.byWindow.erase(it);
}

Control* ControlOf(HWND hwnd) {
  Bindings& b = bindings();
  auto it = b.byWindow.find(hwnd.raw());
  return it == b.byWindow.end() ? nullptr : it->second;
}

HWND WindowOf(const Control* control) {
  Bindings& b = bindings();
  auto it = b.byControl.find(control);
  return it == b.byControl.end() ? HWND{} : HWND(it->second);
}

// Registering a known class again swaps its factory in place, so there is one entry per module and
// name.
void RegisterControlClass(std::string_view module, std::string_view className, ControlFactory make) {
  for (ClassEntry& c : classes()) {
    if (SameNoCase(c.module, module) && SameNoCase(c.name, className)) {
      c.make = make;
      return;
    }
  }
  classes().push_back({std::string(module), std::string(className), make});
}

std::unique_ptr<Control> CreateControl(std::string_view module, std::string_view className) {
  // An entry whose factory is null counts as not registered. The caller owns the new control,
  // which has no window until BindWindow is called.
  for (const ClassEntry& c : classes())
    if (SameNoCase(c.module, module) && SameNoCase(c.name, className) && c.make) return c.make();
  return nullptr;
}

}  // namespace vbx
