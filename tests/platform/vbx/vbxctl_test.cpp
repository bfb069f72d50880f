// Property calls of any control: value conversions, read-only and
// write-only properties, names; events to a sink; the window binding and the
// class registry.
#include "platform/vbx/vbxctl.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vbx::PropType;
using vbx::Value;

// The first number of a row is the index that SetProp and GetProp take. Index 7 is left out on
// purpose: the conversion test uses it as a property that does not exist, so a new row must not
// claim it.
const vbx::PropDesc kProps[] = {
    {1, "Flag", PropType::Bool, 0},        {2, "Small", PropType::Short, 0},
    {3, "Size", PropType::Real, 0},         {4, "Caption", PropType::Text, 0},
    {5, "Anything", PropType::Any, 0},      {6, "Count", PropType::Long, vbx::kPropReadOnly},
    {8, "Action", PropType::Short, vbx::kPropWriteOnly},
};
// Two arguments are declared here, so Fire turns down "PING" with one value, and Recorder may
// write to args[1].
constexpr vbx::EventArgDesc kPair[] = {{"A", vbx::ArgType::Long}, {"Cancel", vbx::ArgType::Short}};
constexpr vbx::EventDesc kEvents[] = {{"PING", kPair}};
const vbx::ClassDesc kClass{"TEST.VBX", "Tester", kProps, kEvents, 8};

// Keeps every value it is given; Count answers how many sets it took.
class Tester : public vbx::Control {
 public:
  Tester() : Control(kClass) {}
  std::map<int, Value> values;
  std::vector<LONG> actions;
  LONG sets = 0;

 protected:
  // Index 6 is answered from the counter instead of the map. A property that was never set reads
  // as LONG 0, whatever its declared type.
  int DoGet(const vbx::PropDesc& p, int, Value& out) override {
    if (p.index == 6) {
      out = sets;
      return vbx::kOk;
    }
    auto it = values.find(p.index);
    out = it != values.end() ? it->second : Value{LONG{0}};
    return vbx::kOk;
  }
  // The counter and the map change only when the base class lets a set through, so both show what
  // survived the checks. The Action branch needs a LONG: std::get throws if the value holds
  // another kind.
  int DoSet(const vbx::PropDesc& p, int, const Value& v) override {
    ++sets;
    if (p.index == 8) actions.push_back(std::get<LONG>(v));
    values[p.index] = v;
    return vbx::kOk;
  }
};

class Recorder : public vbx::EventSink {
 public:
  std::vector<std::string> seen;
  // The arguments come as a span over the caller's storage, so the write to args[1] is seen by
  // whoever fired the event. It needs at least two arguments, as kPair declares.
  void OnEvent(vbx::Control&, int event, const vbx::EventDesc& d, std::span<LONG> args) override {
    seen.push_back(std::string(d.name) + "#" + std::to_string(event) + ":" + std::to_string(args[0]));
    args[1] = 1;  // cancel
  }
};

TEST(VbxControlTest, ValuesAreConvertedToThePropertysKind) {
  Tester t;
  struct Case {
    const char* what;
    WORD prop;
    Value in;
    int rc;
    Value stored;
  } cases[] = {
      {"a boolean is 0 or 1", 1, LONG{-1}, vbx::kOk, LONG{1}},
      {"a float for a number is rounded", 2, 2.6f, vbx::kOk, LONG{3}},
      {"a short takes 16 bits", 2, LONG{-32768}, vbx::kOk, LONG{-32768}},
      {"and no more", 2, LONG{32768}, vbx::kErrInvalidValue, {}},
      {"a number for a float converts", 3, LONG{7}, vbx::kOk, 7.0f},
      {"an infinite float is refused", 3, std::numeric_limits<float>::infinity(), vbx::kErrInvalidValue, {}},
      {"a number for a text is a mismatch", 4, LONG{1}, vbx::kErrTypeMismatch, {}},
      {"a text for a number is a mismatch", 2, std::string("1"), vbx::kErrTypeMismatch, {}},
      {"any kind is kept as given", 5, std::string("x"), vbx::kOk, std::string("x")},
      {"a read-only property", 6, LONG{1}, vbx::kErrReadOnly, {}},
      {"no such property", 7, LONG{1}, vbx::kErrNoProperty, {}},
  };
  for (const Case& c : cases) {
    // Property 2 is stored by one row and refused in a later one. Without the clear, the old value
    // would look as if the refused 32768, one more than 16 signed bits hold, had reached the
    // control.
    t.values.clear();
    EXPECT_EQ(t.SetProp(c.prop, 0, c.in), c.rc) << c.what;
    // The subscript would insert an empty entry for a missing key, so the failing rows ask count()
    // instead.
    if (c.rc == vbx::kOk) EXPECT_EQ(t.values[c.prop], c.stored) << c.what;
    else EXPECT_FALSE(t.values.count(c.prop)) << c.what << ": nothing reached the control";
  }
}

TEST(VbxControlTest, TypedReadsAndNamesAndTheActionProperty) {
  Tester t;
  // 2.5 is a tie on purpose: rounding halves upward would give 3, while rounding to even gives 2.
  ASSERT_EQ(t.SetFloat(3, 2.5f), vbx::kOk);
  LONG n = 0;
  float f = 0;
  std::string s;
  EXPECT_EQ(t.GetNum(3, n), vbx::kOk);
  EXPECT_EQ(n, 2) << "rounded to even";
  EXPECT_EQ(t.GetFloat(3, f), vbx::kOk);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(t.GetText(3, s), vbx::kErrTypeMismatch);
  EXPECT_EQ(t.SetProp("caption", 0, Value{std::string("Hi")}), vbx::kOk) << "names without case";
  EXPECT_EQ(t.GetText(4, s), vbx::kOk);
  EXPECT_EQ(s, "Hi");
  Value v;
  EXPECT_EQ(t.GetProp("NoSuch", 0, v), vbx::kErrNoProperty);
  EXPECT_EQ(t.DoAction(5), vbx::kOk);
  EXPECT_EQ(t.actions, std::vector<LONG>{5});
  EXPECT_EQ(t.GetProp(WORD{8}, 0, v), vbx::kErrWriteOnly);
  EXPECT_EQ(t.GetNum(6, n), vbx::kOk);
  // Three sets reached DoSet: the float, the caption and the action. Reads do not count, whether
  // refused or not.
  EXPECT_EQ(n, 3);
}

TEST(VbxControlTest, EventsReachTheSinkWhichMayChangeTheirArguments) {
  Tester t;
  EXPECT_FALSE(t.Fire("PING", {1, 0})) << "no sink";
  Recorder r;
  t.SetEventSink(&r);
  // A named vector is used so that the sink's change can be read after the call.
  std::vector<LONG> args = {42, 0};
  EXPECT_TRUE(t.Fire("ping", args));
  EXPECT_EQ(args[1], 1) << "the Cancel argument comes back";
  EXPECT_FALSE(t.Fire("PING", {1})) << "wrong argument count";
  EXPECT_FALSE(t.Fire("PONG", {1, 0}));
  // The one entry proves that the calls with a wrong count or an unknown name stopped before the
  // sink. It shows the declared spelling "PING" and index 0, although "ping" was fired.
  EXPECT_EQ(r.seen, std::vector<std::string>{"PING#0:42"});
  EXPECT_EQ(t.FindEvent("PONG"), -1);
}

TEST(VbxControlTest, AWindowShowsOneControlUntilEitherGoes) {
  // No window is created for these handles; the binding works on the handle values alone.
  HWND a(0x1234), b(0x1235);
  // Held by pointer so that the test can destroy this control while it is still bound.
  auto t1 = std::make_unique<Tester>();
  Tester t2;
  EXPECT_TRUE(vbx::BindWindow(a, t1.get()));
  EXPECT_EQ(vbx::ControlOf(a), t1.get());
  EXPECT_EQ(vbx::WindowOf(t1.get()), a);
  EXPECT_TRUE(vbx::BindWindow(b, t1.get()));
  EXPECT_EQ(vbx::ControlOf(a), nullptr) << "a control moves to its new window";
  EXPECT_TRUE(vbx::BindWindow(b, &t2));
  EXPECT_EQ(vbx::WindowOf(t1.get()), HWND{}) << "a window's new control replaces the old one";
  // Bound again because t2 has just pushed it out of b; otherwise its destruction would have no
  // binding to clear.
  EXPECT_TRUE(vbx::BindWindow(a, t1.get()));
  t1.reset();
  EXPECT_EQ(vbx::ControlOf(a), nullptr) << "a destroyed control is unbound";
  // Here the window lets go while t2 lives on, the opposite case to the destroyed control above.
  vbx::UnbindWindow(b);
  EXPECT_EQ(vbx::ControlOf(b), nullptr);
  EXPECT_FALSE(vbx::BindWindow(HWND{}, &t2));
}

TEST(VbxControlTest, ClassesAreMadeByModuleAndClassName) {
  // The factory makes a new Tester for a request whose module and class both match, in either
  // case. The two lookups further down each get one half wrong and yield null.
  vbx::RegisterControlClass("TEST.VBX", "Tester", [] { return std::unique_ptr<vbx::Control>(new Tester); });
  std::unique_ptr<vbx::Control> c = vbx::CreateControl("test.vbx", "TESTER");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Class().name, "Tester");
  EXPECT_EQ(vbx::CreateControl("TEST.VBX", "Other"), nullptr);
  EXPECT_EQ(vbx::CreateControl("OTHER.VBX", "Tester"), nullptr);
}

}  // namespace
