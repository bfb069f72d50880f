// Custom controls hosted in class-library windows: creation from a dialog
// template item and from code, failures that leave nothing behind, property
// calls with their errors, and events reaching ON_VBXEVENT handlers with
// their arguments last first and changes going back to the control.
#include "platform/afx/vbxhost.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/afx.h"
#include "platform/afx/ddx.h"
#include "platform/win/atom.h"
#include "platform/win/dialog.h"
#include "platform/win/module.h"

namespace {

using vbx::PropType;
using vbx::Value;

// The module must carry this name because the item texts, written as "module;class;name", pick it
// out; SetUp registers it, and its usage count tells the tests whether a hosted window has let go
// of it.
constexpr const char* kModule = "HOSTTEST.VBX";
constexpr const char* kClass = "Gauge";
// The message map of CHostPane listens for this id alone, so the tests use kItemId + 1 for a
// control that must go unheard and kItemId + 7 for an item that does not exist.
constexpr UINT kItemId = 1020;

// The first column is the number that DoGet and DoSet branch on. Gauge itself checks neither the
// flags nor the types, so the read-only, write-only and type mismatch errors have to arise before
// a call reaches it.
const vbx::PropDesc kProps[] = {
    {1, "Value", PropType::Long, 0},
    {2, "Caption", PropType::Text, 0},
    {3, "Scale", PropType::Real, 0},
    {4, "Count", PropType::Long, vbx::kPropReadOnly},
    {5, "Cells", PropType::Long, vbx::kPropArray},
    {6, "Action", PropType::Short, vbx::kPropWriteOnly},
};
// Arguments are declared in the order the control fires them. A handler indexes them from the end:
// Cancel is parameter 0 and Value is parameter 1.
constexpr vbx::EventArgDesc kChangeArgs[] = {{"Value", vbx::ArgType::Long}, {"Cancel", vbx::ArgType::Short}};
constexpr vbx::EventArgDesc kPaintedArgs[] = {
    {"hDC", vbx::ArgType::Hdc}, {"Left", vbx::ArgType::Short}, {"Right", vbx::ArgType::Long}};
constexpr vbx::EventArgDesc kOneArg[] = {{"X", vbx::ArgType::Long}};
// The position here is the event index a handler receives: CHANGE is 0, PAINTED is 1. The last two
// entries cover the silent cases: one name is never registered, the other is registered but has no
// map entry.
constexpr vbx::EventDesc kEvents[] = {
    {"CHANGE", kChangeArgs}, {"PAINTED", kPaintedArgs}, {"UNHEARD_HOSTTEST", kOneArg}, {"IDLE_HOSTTEST", kOneArg}};
const vbx::ClassDesc kGaugeClass{kModule, kClass, kProps, kEvents, 6};

// A control that keeps what it is given; Cells is an array of 10.
class Gauge : public vbx::Control {
 public:
  Gauge() : Control(kGaugeClass) {}
  std::map<int, Value> values;
  // Storage behind property 5; valid indexes are 0 to 9, and both accessors check the range before
  // touching it.
  LONG cells[10] = {};
  // Counts the DoSet calls that succeeded and is what property 4 answers.
  LONG sets = 0;

 protected:
  // Property 4 comes from the counter, property 5 from the array, and the rest from the map by
  // number.
  int DoGet(const vbx::PropDesc& p, int index, Value& out) override {
    if (p.index == 4) {
      out = sets;
    } else if (p.index == 5) {
      if (index < 0 || index >= 10) return vbx::kErrBadArrayIndex;
      out = cells[index];
    } else {
      auto it = values.find(p.index);
      // A property that was never set answers the zero value of its type: empty text, 0.0f, or a
      // LONG 0. The alternative held in the Value has to suit the property's type, so a single
      // default would not do.
      out = it != values.end() ? it->second
            : p.type == PropType::Text ? Value{std::string()}
            : p.type == PropType::Real ? Value{0.0f}
                                       : Value{LONG{0}};
    }
    return vbx::kOk;
  }
  // Stores the value as it comes, without converting. For Cells the value must already be a LONG,
  // since std::get throws on another alternative.
  int DoSet(const vbx::PropDesc& p, int index, const Value& v) override {
    if (p.index == 5) {
      if (index < 0 || index >= 10) return vbx::kErrBadArrayIndex;
      cells[index] = std::get<LONG>(v);
    } else {
      values[p.index] = v;
    }
    // Reached only after a store; a bad array index has returned above and is not counted.
    ++sets;
    return vbx::kOk;
  }
};

// The control class's window: makes and binds its model on WM_CREATE, as a
// control's own window does, and notes the name and class it was created as.
struct GaugeWindows {
  // Owns the models, keyed by raw window handle. An entry lives from WM_CREATE to WM_NCDESTROY, so
  // a leftover entry in TearDown means a control window was not destroyed.
  std::map<WORD, std::unique_ptr<Gauge>> models;
  std::string created_name, created_class;
};
GaugeWindows& gauges() {
  static GaugeWindows g;
  return g;
}

// Stands in for the window procedure of a real control class. Messages that break out of the
// switch still go to DefWindowProc, which WM_NCCREATE needs so that creation continues.
LRESULT GaugeProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
      // The name may be null, and a std::string must not be built from a null pointer.
      gauges().created_name = cs->lpszName ? cs->lpszName : "";
      gauges().created_class = cs->lpszClass ? cs->lpszClass : "";
      break;
    }
    case WM_CREATE: {
      auto g = std::make_unique<Gauge>();
      // The window is bound to a plain pointer while the map keeps ownership. Moving the
      // unique_ptr afterwards leaves the model's address unchanged, but the binding has to come
      // first, as g is empty after the move.
      vbx::BindWindow(h, g.get());
      gauges().models[h.raw()] = std::move(g);
      return 0;
    }
    case WM_NCDESTROY:
      // Destroys the model along with its window. When a handler destroys the control, this
      // happens while the model's own Fire is still running.
      gauges().models.erase(h.raw());
      break;
    default:
      break;
  }
  return DefWindowProc(h, m, wp, lp);
}

// Registered during static initialisation, ahead of the message map below that names them and
// before any test runs.
UINT g_vbnChange = AfxRegisterVBEvent("CHANGE");
UINT g_vbnPainted = AfxRegisterVBEvent("painted");  // names match without case
UINT g_vbnIdle = AfxRegisterVBEvent("IDLE_HOSTTEST");  // registered, but no entry handles it

// What a handler saw of one event.
struct Heard {
  std::string event;
  UINT id = 0;
  int index = -1;
  CWnd* control = nullptr;
  std::vector<LONG> values;  // in the order of the parameter array
};

// The control's parent: a window whose map handles two events of item 1020.
class CHostPane : public CWnd {
 public:
  std::vector<Heard> heard;
  // Empty in most tests; OnChange checks it before calling.
  std::function<void()> on_change;  // runs inside the CHANGE handler

 protected:
  // For CHANGE fired with {7, 0} this records {0, 7}: Cancel read as a short at 0, then Value as a
  // LONG at 1.
  afx_msg void OnChange(UINT nID, int nIndex, CWnd* control, void* params) {
    Heard h{"CHANGE", nID, nIndex, control, {}};
    h.values.push_back(AfxEventParam<short>(params, 0));  // Cancel, the last argument
    h.values.push_back(AfxEventParam<LONG>(params, 1));   // Value
    heard.push_back(h);
    // AfxEventParam yields a reference into the parameter array, so the assignment changes the
    // argument itself. Firing {41, 0} leaves the caller with {41, 1}.
    if (AfxEventParam<LONG>(params, 1) == 41) AfxEventParam<short>(params, 0) = 1;  // cancel this change
    // Must stay last: the hook may delete the control, so control and params are not used after
    // it.
    if (on_change) on_change();
  }
  // Reads each argument in its declared type, from the end: Right as LONG, Left as short, hDC as
  // HDC. A wrong type or position here would misread the parameters.
  afx_msg void OnPainted(UINT nID, int nIndex, CWnd* control, void* params) {
    Heard h{"PAINTED", nID, nIndex, control, {}};
    h.values.push_back(AfxEventParam<LONG>(params, 0));
    h.values.push_back(AfxEventParam<short>(params, 1));
    h.values.push_back(AfxEventParam<HDC>(params, 2).raw());
    heard.push_back(h);
  }
  DECLARE_MESSAGE_MAP()
};

// Each entry pairs an event code with a control id, and both must match. g_vbnIdle is left out on
// purpose for the test of an event that nobody handles.
BEGIN_MESSAGE_MAP(CHostPane, CWnd)
  ON_VBXEVENT(g_vbnChange, kItemId, OnChange)
  ON_VBXEVENT(g_vbnPainted, kItemId, OnPainted)
END_MESSAGE_MAP()

BOOL NoDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Each test starts from a registered module and window class, and TearDown checks that module
// usage, models and window count are back where they began. Tests therefore have to destroy their
// windows before they end.
class VbxHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = win::RegisterModule(kModule, {});
    WNDCLASS wc;
    // The window class outlives a single test, so it is registered only when the lookup fails;
    // registering the same name twice would fail the ASSERT.
    if (!GetClassInfo(HINSTANCE{}, kClass, &wc)) {
      wc = WNDCLASS{};
      wc.lpfnWndProc = GaugeProc;
      wc.lpszClassName = kClass;
      ASSERT_TRUE(RegisterClass(&wc));
    }
    AfxEnableVBX();
    // Taken last, so that the baseline includes any window present once the setup above is done.
    windows_ = win::WindowCount();
  }
  void TearDown() override {
    // Clears the flag even if a test ended with it set, so the next test finds the module again.
    win::SetModuleMissing(kModule, false);
    EXPECT_EQ(GetModuleUsage(module_), 0) << "every hosted window freed its module";
    EXPECT_TRUE(gauges().models.empty());
    EXPECT_EQ(win::WindowCount(), windows_);
  }

  // A dialog holding one custom-control item, its window owned by `pane`.
  HWND MakeDialog(CHostPane& pane, const char* item_text) {
    win::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION;
    t.cx = 200;
    t.cy = 100;
    // The item is created with the host class; its text names the module, the class and the
    // control's own name, which the host uses to create the real control.
    t.items.push_back(win::DialogItem(kAfxVBControlClass, item_text, kItemId, WS_VISIBLE | WS_TABSTOP, 29, 9, 150, 80));
    // The pane takes over the dialog window only after this returns, so its message map sees
    // nothing sent while the items are being created.
    HWND dlg = CreateDialogIndirect(HINSTANCE{}, &t, HWND{}, NoDlgProc);
    // Creation fails when the item cannot be hosted; the pane then stays without a window and the
    // null handle goes back to the caller.
    if (dlg) {
      EXPECT_TRUE(pane.SubclassWindow(dlg));
    }
    return dlg;
  }

  HINSTANCE module_;
  std::size_t windows_ = 0;
};

TEST_F(VbxHostTest, DialogItemBecomesTheNamedControlWithACVBControl) {
  CHostPane pane;
  HWND dlg = MakeDialog(pane, "HOSTTEST.VBX;Gauge;Spread1");
  ASSERT_TRUE(dlg);
  HWND item = GetDlgItem(dlg, kItemId);
  ASSERT_TRUE(item);
  EXPECT_EQ(GetModuleUsage(module_), 1) << "the item loaded its module";
  EXPECT_EQ(gauges().created_name, "Spread1") << "the control class is created under its own name";
  EXPECT_EQ(gauges().created_class, "Gauge");
  char text[64] = {};
  GetWindowText(item, text, sizeof text);
  EXPECT_STREQ(text, "Spread1");

  auto* ctl = dynamic_cast<CVBControl*>(CWnd::FromHandle(item));
  ASSERT_NE(ctl, nullptr) << "FromHandle answers the item's CVBControl";
  EXPECT_EQ(CWnd::FromHandlePermanent(item), ctl);
  EXPECT_EQ(ctl->GetCtlName(), CString("Spread1"));
  ASSERT_NE(ctl->GetControl(), nullptr) << "the control's own WM_CREATE bound its model";
  // operator[] would add an empty entry for an unknown handle, which TearDown would report; the
  // ASSERT above shows that a model was bound first.
  EXPECT_EQ(ctl->GetControl(), gauges().models[item.raw()].get());
  EXPECT_EQ(pane.GetDlgItem(kItemId), ctl);

  pane.DestroyWindow();  // the item's CVBControl deletes itself (ASan would see a leak)
  EXPECT_FALSE(IsWindow(item));
}

// Runs the exchange on a null pointer, on an id without an item (1027), and on a pointer already
// set.
TEST_F(VbxHostTest, DataExchangeBindsTheItemsControlOnce) {
  CHostPane pane;
  HWND dlg = MakeDialog(pane, "HOSTTEST.VBX;Gauge;Spread1");
  ASSERT_TRUE(dlg);
  CDataExchange dx(&pane, FALSE);
  CVBControl* bound = nullptr;
  DDX_VBControl(&dx, kItemId, bound);
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->m_hWnd, GetDlgItem(dlg, kItemId));
  CVBControl* missing = nullptr;
  DDX_VBControl(&dx, kItemId + 7, missing);
  EXPECT_EQ(missing, nullptr) << "no such item: skipped";
  // Never gets a window; it only supplies a non-null address to compare with afterwards.
  CVBControl other;
  CVBControl* kept = &other;
  DDX_VBControl(&dx, kItemId, kept);
  EXPECT_EQ(kept, &other) << "a bound pointer is left alone";
  pane.DestroyWindow();
}

TEST_F(VbxHostTest, MissingModuleOrClassFailsTheItemAndTheDialog) {
  win::SetModuleMissing(kModule, true);
  {
    CHostPane pane;
    EXPECT_FALSE(MakeDialog(pane, "HOSTTEST.VBX;Gauge;Spread1")) << "a missing module";
  }
  // With the module back, the next failure can come only from the class name.
  win::SetModuleMissing(kModule, false);
  CHostPane pane;
  EXPECT_FALSE(MakeDialog(pane, "HOSTTEST.VBX;NoSuchClass;Spread1")) << "a missing class";
}

TEST_F(VbxHostTest, CreateFromCodeAttachesThisObject) {
  CHostPane pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, "pane", WS_POPUP, 0, 0, 300, 200, HWND{}, HMENU{}));
  CVBControl ctl;
  // Module and class are written in lower case here, unlike their registered names, so this also
  // shows that both match without case.
  ASSERT_TRUE(ctl.Create("hosttest.vbx;gauge;Gauge1", WS_VISIBLE, RECT{5, 5, 105, 55}, &pane, kItemId));
  EXPECT_EQ(CWnd::FromHandle(ctl.m_hWnd), &ctl);
  EXPECT_EQ(ctl.GetDlgCtrlID(), static_cast<int>(kItemId));
  EXPECT_EQ(ctl.GetCtlName(), CString("Gauge1"));
  CString text;
  ctl.GetWindowText(text);
  EXPECT_EQ(text, CString("Gauge1"));
  EXPECT_NE(ctl.GetControl(), nullptr);
  EXPECT_EQ(GetModuleUsage(module_), 1);
  // Destroyed ahead of its parent so that the module's release can be seen as the control's own
  // doing.
  ctl.DestroyWindow();
  EXPECT_EQ(GetModuleUsage(module_), 0) << "freed with the window";
  EXPECT_EQ(ctl.GetControl(), nullptr);
  pane.DestroyWindow();
}

TEST_F(VbxHostTest, BadTextsAndMissingPartsMakeNoWindow) {
  CHostPane pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, "pane", WS_POPUP, 0, 0, 300, 200, HWND{}, HMENU{}));
  // Counted after the pane exists, so a failed Create has to leave exactly this many windows.
  const std::size_t before = win::WindowCount();
  const char* texts[] = {
      "",                              // nothing
      "HOSTTEST.VBX",                  // no class
      "HOSTTEST.VBX;",                 // an empty class
      ";Gauge;X",                      // no module
      "NOPE.VBX;Gauge;X",              // a module that is not registered
      "HOSTTEST.VBX;NoSuchClass;X",    // a class that is not registered
      "HOSTTEST.VBX;VBControl;X",      // the host class itself
  };
  for (const char* text : texts) {
    // A fresh object for each text, so no state from an earlier failure carries over.
    CVBControl ctl;
    EXPECT_FALSE(ctl.Create(text, WS_VISIBLE, RECT{0, 0, 10, 10}, &pane, kItemId)) << text;
    EXPECT_FALSE(ctl.m_hWnd) << text;
    EXPECT_EQ(GetModuleUsage(module_), 0) << text << ": the module was freed again";
    EXPECT_EQ(win::WindowCount(), before) << text;
  }
  pane.DestroyWindow();
}

TEST_F(VbxHostTest, PropertyCallsByNumberAndNameWithTheirErrors) {
  CHostPane pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, "pane", WS_POPUP, 0, 0, 300, 200, HWND{}, HMENU{}));
  CVBControl ctl;
  ASSERT_TRUE(ctl.Create("HOSTTEST.VBX;Gauge;Gauge1", 0, RECT{0, 0, 10, 10}, &pane, kItemId));

  EXPECT_TRUE(ctl.SetNumProperty(1, 42));
  EXPECT_EQ(ctl.m_nError, vbx::kOk);
  EXPECT_EQ(ctl.GetNumProperty("value"), 42);
  EXPECT_TRUE(ctl.SetStrProperty("Caption", "Ports"));
  EXPECT_EQ(ctl.GetStrProperty(2), CString("Ports"));
  EXPECT_TRUE(ctl.SetFloatProperty(3, 1.25f));
  EXPECT_EQ(ctl.GetFloatProperty("SCALE"), 1.25f);
  // 1.25 becomes 1 on the way to a whole number.
  EXPECT_EQ(ctl.GetNumProperty(3), 1) << "a float read as a number is rounded";
  EXPECT_EQ(ctl.GetFloatProperty(1), 42.0f) << "a number read as a float converts";
  EXPECT_TRUE(ctl.SetNumProperty("Cells", 7, 3));
  EXPECT_EQ(ctl.GetNumProperty(5, 3), 7) << "the array index reaches the control";
  EXPECT_EQ(ctl.GetNumProperty(5, 2), 0);

  // The getters return a value, not a result, so their lambdas turn a zero or empty answer into
  // FALSE. The number 0x10001 is chosen because its low 16 bits are 1: cut to 16 bits it would hit
  // the property "Value" and succeed.
  struct Case {
    const char* what;
    std::function<BOOL(CVBControl&)> call;  // TRUE when the call answered success
    int error;
  } cases[] = {
      {"a text for a number", [](CVBControl& c) { return c.SetStrProperty(1, "x"); }, vbx::kErrTypeMismatch},
      {"a number read as text", [](CVBControl& c) { return !c.GetStrProperty(1).IsEmpty(); }, vbx::kErrTypeMismatch},
      {"a text read as a number", [](CVBControl& c) { return c.GetNumProperty(2) != 0; }, vbx::kErrTypeMismatch},
      {"a read-only property", [](CVBControl& c) { return c.SetNumProperty("Count", 1); }, vbx::kErrReadOnly},
      {"a write-only property", [](CVBControl& c) { return c.GetNumProperty(6) != 0; }, vbx::kErrWriteOnly},
      {"no property of that number", [](CVBControl& c) { return c.SetNumProperty(9, 1); }, vbx::kErrNoProperty},
      {"a number beyond 16 bits", [](CVBControl& c) { return c.SetNumProperty(0x10001, 1); }, vbx::kErrNoProperty},
      {"no property of that name", [](CVBControl& c) { return c.GetFloatProperty("Nope") != 0; },
       vbx::kErrNoProperty},
      {"an array index out of range", [](CVBControl& c) { return c.SetNumProperty(5, 1, 10); },
       vbx::kErrBadArrayIndex},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.call(ctl)) << c.what;
    EXPECT_EQ(ctl.m_nError, c.error) << c.what;
    // A good call between cases resets m_nError. Several neighbouring cases expect the same code,
    // and a stale one would otherwise pass for the new result.
    EXPECT_TRUE(ctl.SetNumProperty(1, 42));
    EXPECT_EQ(ctl.m_nError, vbx::kOk) << "the next good call clears the error";
  }

  EXPECT_EQ(ctl.GetPropIndex("caption"), 2);
  EXPECT_EQ(ctl.GetPropIndex("Nope"), -1);
  EXPECT_EQ(ctl.GetEventIndex("painted"), 1);
  EXPECT_EQ(ctl.GetEventIndex("Nope"), -1);
  EXPECT_EQ(ctl.GetNumProps(), 6);
  EXPECT_EQ(ctl.GetNumEvents(), 4);
  // Property numbers start at 1 and event numbers at 0, so 4 is already past the last of the four
  // events.
  EXPECT_STREQ(ctl.GetPropName(3), "Scale");
  EXPECT_STREQ(ctl.GetEventName(0), "CHANGE");
  EXPECT_EQ(ctl.GetEventName(4), nullptr);

  ctl.DestroyWindow();
  // The object outlives its window; calls on it then fail with an error code of the host, not one
  // from the control.
  EXPECT_FALSE(ctl.SetNumProperty(1, 1));
  EXPECT_EQ(ctl.m_nError, kAfxVBErrNoControl) << "no window, no control";
  EXPECT_EQ(ctl.GetPropIndex("Value"), -1);
  pane.DestroyWindow();
}

TEST_F(VbxHostTest, EventCodesAreTheNamesAtoms) {
  EXPECT_NE(g_vbnChange, 0u);
  EXPECT_EQ(AfxRegisterVBEvent("change"), g_vbnChange) << "the same code for the same name";
  // Atoms are counted: this adds a reference and DeleteAtom drops it again, so the one held by the
  // registration keeps the name alive.
  EXPECT_EQ(AddAtom("CHANGE"), g_vbnChange) << "a program's own atom of the name is the same number";
  DeleteAtom(g_vbnChange);
  EXPECT_EQ(FindAtom("CHANGE"), g_vbnChange) << "and deleting that atom leaves the code registered";
  EXPECT_EQ(AfxRegisterVBEvent(""), 0u);
}

TEST_F(VbxHostTest, EventsReachTheParentsMapLastArgumentFirst) {
  CHostPane pane;
  HWND dlg = MakeDialog(pane, "HOSTTEST.VBX;Gauge;Spread1");
  ASSERT_TRUE(dlg);
  HWND item = GetDlgItem(dlg, kItemId);
  auto* ctl = dynamic_cast<CVBControl*>(CWnd::FromHandlePermanent(item));
  ASSERT_NE(ctl, nullptr);
  vbx::Control* gauge = ctl->GetControl();
  ASSERT_NE(gauge, nullptr);

  // CHANGE(Value, Cancel): the handler gets Cancel first, then Value.
  std::vector<LONG> args = {7, 0};
  ASSERT_TRUE(gauge->Fire("CHANGE", std::span<LONG>(args)));
  ASSERT_EQ(pane.heard.size(), 1u);
  EXPECT_EQ(pane.heard[0].id, kItemId);
  EXPECT_EQ(pane.heard[0].index, 0);
  EXPECT_EQ(pane.heard[0].control, ctl);
  EXPECT_EQ(pane.heard[0].values, (std::vector<LONG>{0, 7}));
  EXPECT_EQ(args, (std::vector<LONG>{7, 0})) << "nothing changed";

  // The handler cancels a change to 41; the control sees its Cancel set.
  args = {41, 0};
  ASSERT_TRUE(gauge->Fire("CHANGE", std::span<LONG>(args)));
  EXPECT_EQ(args, (std::vector<LONG>{41, 1}));

  // PAINTED(hDC, Left, Right): each argument in its own type.
  args = {0x1234, -5, 100000};
  // The values test the widths: 100000 does not fit in 16 bits, and -5 must keep its sign as a
  // short. This is the third event heard, hence heard[2].
  ASSERT_TRUE(gauge->Fire("PAINTED", std::span<LONG>(args)));
  ASSERT_EQ(pane.heard.size(), 3u);
  EXPECT_EQ(pane.heard[2].event, "PAINTED");
  EXPECT_EQ(pane.heard[2].index, 1);
  EXPECT_EQ(pane.heard[2].values, (std::vector<LONG>{100000, -5, 0x1234}));

  // An unregistered name, and a registered one without an entry, reach no
  // handler.
  EXPECT_TRUE(gauge->Fire("UNHEARD_HOSTTEST", {1}));
  // Fire answers TRUE even though no handler ran, so its result does not tell whether an event was
  // heard.
  EXPECT_TRUE(gauge->Fire("IDLE_HOSTTEST", {1}));
  EXPECT_EQ(pane.heard.size(), 3u);
  pane.DestroyWindow();
}

TEST_F(VbxHostTest, OnlyTheControlWithTheEntrysIdIsHeard) {
  CHostPane pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, "pane", WS_POPUP, 0, 0, 300, 200, HWND{}, HMENU{}));
  CVBControl other;
  // Same class and same event, but id 1021, which no map entry names.
  ASSERT_TRUE(other.Create("HOSTTEST.VBX;Gauge;Other", 0, RECT{0, 0, 10, 10}, &pane, kItemId + 1));
  EXPECT_TRUE(other.GetControl()->Fire("CHANGE", {1, 0}));
  EXPECT_TRUE(pane.heard.empty());
  pane.DestroyWindow();  // destroys the child too; `other` is left without a window
  EXPECT_FALSE(other.m_hWnd);
}

TEST_F(VbxHostTest, AHandlerMayDestroyTheControl) {
  CHostPane pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, "pane", WS_POPUP, 0, 0, 300, 200, HWND{}, HMENU{}));
  // On the heap because the handler deletes it in the middle of the event.
  auto* ctl = new CVBControl;
  ASSERT_TRUE(ctl->Create("HOSTTEST.VBX;Gauge;Gauge1", 0, RECT{0, 0, 10, 10}, &pane, kItemId));
  pane.on_change = [&] {
    delete ctl;  // destroys the window, its model and the event sink
    // The lambda captures ctl by reference, so the null seen after Fire proves that the hook ran.
    ctl = nullptr;
  };
  // Fetched before firing, as ctl is gone afterwards. The model dies during Fire too, so gauge
  // must not be used after that call.
  vbx::Control* gauge = ctl->GetControl();
  // Value 41 makes OnChange set Cancel before the hook deletes the control, so the 1 has to reach
  // args after the control and its model are gone.
  std::vector<LONG> args = {41, 0};
  EXPECT_TRUE(gauge->Fire("CHANGE", std::span<LONG>(args)));
  EXPECT_EQ(ctl, nullptr);
  EXPECT_EQ(args, (std::vector<LONG>{41, 1})) << "the caller's arguments still get the change";
  EXPECT_EQ(GetModuleUsage(module_), 0);
  pane.DestroyWindow();
}

}  // namespace
