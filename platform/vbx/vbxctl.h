// Custom controls with numbered properties, an action property and named
// events: what the class library's VBX support drives.
//
// A control class describes its properties (number, name, value type) and its
// events (name, argument list); a control is one instance of such a class,
// with no window of its own: the window that shows it keeps a pointer to it
// (BindWindow) and the class library finds it from that window. Properties
// are read and set by number or by name, with an array index for the
// properties that take one, as typed values: a 32-bit number (numbers,
// booleans, colours, enumerations), a float or a text. A property set takes
// effect at once; setting the action property runs the action. Events go to
// one sink, with their arguments as 32-bit values in declared order (a sink
// may change them: a Cancel argument comes back that way). Results are the
// error numbers the class library reports for a property call (0 = done).
// One thread only.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/win/windef.h"

namespace vbx {

// Results of property calls.
constexpr int kOk = 0;
constexpr int kErrTypeMismatch = 13;     // a text for a number or the other way round
constexpr int kErrInvalidValue = 380;    // value out of the property's range
constexpr int kErrBadArrayIndex = 381;   // array index out of range
constexpr int kErrReadOnly = 383;        // the property cannot be set
constexpr int kErrWriteOnly = 394;       // the property cannot be read
constexpr int kErrNoProperty = 422;      // no property of that number or name

// How a property's value is kept. Every kind except Real and Text travels as
// a 32-bit number; Any keeps whatever was set, as it was given.
enum class PropType : BYTE { Bool, Short, Long, Enum, Color, Real, Text, Any };

// A property value: a 32-bit number, a float or a text.
using Value = std::variant<LONG, float, std::string>;

constexpr BYTE kPropReadOnly = 0x01;
constexpr BYTE kPropWriteOnly = 0x02;
constexpr BYTE kPropArray = 0x04;  // the array index means something

struct PropDesc {
  WORD index;
  std::string name;
  PropType type;
  BYTE flags = 0;
};

// Event arguments are 16-bit (Short, Hdc: a device context's raw handle) or
// 32-bit values.
enum class ArgType : BYTE { Short, Long, Hdc };

struct EventArgDesc {
  std::string_view name;
  ArgType type;
};

struct EventDesc {
  std::string_view name;
  std::span<const EventArgDesc> args;
};

// A control class: where it lives, its name, its properties in ascending
// number (numbers may have gaps), its events and its action property.
struct ClassDesc {
  std::string_view module;
  std::string_view name;
  std::span<const PropDesc> props;
  std::span<const EventDesc> events;
  WORD actionProp;
};

class Control;

// Receives the events of the controls it is given to. `args` are in the
// event's declared order.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void OnEvent(Control& control, int event, const EventDesc& desc, std::span<LONG> args) = 0;
};

class Control {
 public:
  explicit Control(const ClassDesc& cls) : class_(cls) {}
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const ClassDesc& Class() const { return class_; }
  // The property of that number or name (names match without case); null
  // when there is none.
  const PropDesc* FindProp(WORD index) const;
  const PropDesc* FindProp(std::string_view name) const;

  // Reads a property; `out` gets the property's own kind of value (for Any,
  // what was set last). A result other than kOk leaves `out` alone.
  int GetProp(WORD index, int arrayIndex, Value& out);
  int GetProp(std::string_view name, int arrayIndex, Value& out);
  // Sets a property. A number and a float convert into each other (a float
  // is rounded for a number property); a text and a number do not.
  int SetProp(WORD index, int arrayIndex, const Value& v);
  int SetProp(std::string_view name, int arrayIndex, const Value& v);

  // The class library's typed calls on top of GetProp and SetProp. GetNum of
  // a float property answers it rounded; GetFloat of a number converts;
  // reading a text as a number is a type mismatch.
  int SetNum(WORD index, LONG v, int arrayIndex = 0) { return SetProp(index, arrayIndex, Value{v}); }
  int SetFloat(WORD index, float v, int arrayIndex = 0) { return SetProp(index, arrayIndex, Value{v}); }
  int SetText(WORD index, std::string_view v, int arrayIndex = 0) {
    return SetProp(index, arrayIndex, Value{std::string(v)});
  }
  int GetNum(WORD index, LONG& out, int arrayIndex = 0);
  int GetFloat(WORD index, float& out, int arrayIndex = 0);
  int GetText(WORD index, std::string& out, int arrayIndex = 0);
  // Sets the action property: runs action `code`.
  int DoAction(LONG code) { return SetNum(class_.actionProp, code); }

  // The sink that gets this control's events (null: events are dropped).
  void SetEventSink(EventSink* sink) { sink_ = sink; }
  EventSink* eventSink() const { return sink_; }
  // The number of an event by name (case-insensitive), -1 when none.
  int FindEvent(std::string_view name) const;
  // Raises an event with its arguments in declared order; `args` must hold
  // exactly as many values as the event declares (else nothing happens).
  // Answers false when nothing was delivered (no such event, wrong argument
  // count, no sink). The sink may change the values in `args`.
  bool Fire(std::string_view event, std::span<LONG> args);
  bool Fire(std::string_view event, std::initializer_list<LONG> args);

 protected:
  // Called with a property of this class, its flags already checked; `out`
  // must get the property's kind of value.
  virtual int DoGet(const PropDesc& p, int arrayIndex, Value& out) = 0;
  // Called with `v` already converted to the property's kind.
  virtual int DoSet(const PropDesc& p, int arrayIndex, const Value& v) = 0;

 private:
  const ClassDesc& class_;
  EventSink* sink_ = nullptr;
};

// The control shown by a window. A control is bound to at most one window;
// binding a window again replaces its control. Destroying a control unbinds
// it.
bool BindWindow(HWND hwnd, Control* control);
void UnbindWindow(HWND hwnd);
Control* ControlOf(HWND hwnd);
HWND WindowOf(const Control* control);

// Control classes by module and class name (both without case), so that the
// class library can make the control that a dialog item names
// ("SSPP20.VBX;SpreadSheet;Spread1").
using ControlFactory = std::unique_ptr<Control> (*)();
void RegisterControlClass(std::string_view module, std::string_view className, ControlFactory make);
// A new control of that class, null when the class is not registered.
std::unique_ptr<Control> CreateControl(std::string_view module, std::string_view className);

}  // namespace vbx
