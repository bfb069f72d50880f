// The "VBControl" window class (loading the module, handing messages to the
// control class's procedure, the event sink) and CVBControl's property calls.
#include "platform/afx/vbxhost.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/afx/ddx.h"
#include "platform/win/atom.h"
#include "platform/win/dialog.h"
#include "platform/win/module.h"

// Runs foreign control classes inside windows of one registered class and gives callers typed
// access to their properties. VBHostProc receives the messages of those windows: WM_NCCREATE goes
// to CreateHosted, which loads the module and puts a Hosted entry in a table keyed by window
// handle, and later messages find that entry and go on to the control's own procedure. WM_CREATE
// then connects the event sink and a CVBControl, and WM_NCDESTROY drops the entry before it frees
// the module. Events come back through HostSink::OnEvent, which hands the parent typed pointers
// and copies the values back afterwards. Property calls first resolve a descriptor with Prop and
// leave their outcome in m_nError.
IMPLEMENT_DYNAMIC(CVBControl, CWnd)

namespace {

// "MODULE;Class;Name" in its parts; false unless module and class are there.
struct CtlNames {
  std::string module, cls, name;
};

// "SSPP20.VBX;SpreadSheet;Spread1" has its semicolons at 10 and 22, so the class is the 22 - 10 -
// 1 = 11 characters from 11 on. Without a second semicolon the class also serves as the name; any
// later semicolon stays part of the name.
bool ParseCtlText(const char* text, CtlNames& out) {
  if (!text) return false;
  std::string_view s(text);
  const std::size_t a = s.find(';');
  if (a == std::string_view::npos) return false;
  const std::size_t b = s.find(';', a + 1);
  out.module = std::string(s.substr(0, a));
  out.cls = std::string(s.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
  out.name = b == std::string_view::npos ? out.cls : std::string(s.substr(b + 1));
  return !out.module.empty() && !out.cls.empty();
}

// Hands the bound control's events to the parent window's object.
class HostSink : public vbx::EventSink {
 public:
  explicit HostSink(HWND hwnd) : hwnd_(hwnd) {}
  void OnEvent(vbx::Control& control, int event, const vbx::EventDesc& desc, std::span<LONG> args) override;

 private:
  // A handle and not an object pointer: the sink is connected before Adopt gives the window its
  // CVBControl, so OnEvent looks the objects up at each event.
  HWND hwnd_;
};

// A hosted window: the module it loaded, the control class's procedure and
// the control's name.
struct Hosted {
  // One LoadLibrary reference. Destroying the struct does not release it; VBHostProc does that on
  // WM_NCDESTROY.
  HINSTANCE module;
  WNDPROC proc = nullptr;
  std::string name;
  HostSink sink;
  Hosted(HINSTANCE m, WNDPROC p, std::string n, HWND h) : module(m), proc(p), name(std::move(n)), sink(h) {}
};

// Entries are held by pointer, so the sink address given to a control stays the same while other
// windows are added or removed.
std::unordered_map<WORD, std::unique_ptr<Hosted>>& hosted() {
  static std::unordered_map<WORD, std::unique_ptr<Hosted>> h;
  return h;
}

// The answer is good only until the window's WM_NCDESTROY. Look it up again after any call that
// runs the control's code, since that code may destroy the window.
Hosted* HostedOf(HWND hwnd) {
  auto& h = hosted();
  auto it = h.find(hwnd.raw());
  return it == h.end() ? nullptr : it->second.get();
}

// An argument's value in its own type, so a handler reads and writes it as
// a short, a LONG or an HDC.
struct ArgSlot {
  short s = 0;
  LONG l = 0;
  HDC dc;
};

void HostSink::OnEvent(vbx::Control&, int event, const vbx::EventDesc& desc, std::span<LONG> args) {
  const UINT code = FindAtom(std::string(desc.name).c_str());
  if (!code) return;  // nobody registered the name
  const HWND hwnd = hwnd_;
  CWnd* target = CWnd::FromHandlePermanent(::GetParent(hwnd));
  if (!target) return;
  const std::size_t n = args.size();
  // Sized once and never grown: ptrs keeps addresses inside these elements.
  std::vector<ArgSlot> slots(n);
  std::vector<void*> ptrs(n);
  for (std::size_t i = 0; i < n; ++i) {
    ArgSlot& slot = slots[i];
    // An argument beyond the declared ones counts as a LONG. The copy back below must choose the
    // type by the same rule, or it would read a field the handler never saw.
    const vbx::ArgType type = i < desc.args.size() ? desc.args[i].type : vbx::ArgType::Long;
    // With three arguments, args[0] is reached through ptrs[2] and args[2] through ptrs[0].
    void*& p = ptrs[n - 1 - i];  // last argument first
    switch (type) {
      case vbx::ArgType::Short:
        slot.s = static_cast<short>(args[i]);
        p = &slot.s;
        break;
      case vbx::ArgType::Hdc:
        slot.dc = HDC(static_cast<WORD>(args[i]));
        p = &slot.dc;
        break;
      case vbx::ArgType::Long:
        slot.l = args[i];
        p = &slot.l;
        break;
    }
  }
  AFX_VBXEVENT ev;
  ev.params = ptrs.data();
  ev.nArgs = static_cast<int>(n);
  ev.nIndex = event;
  // Null when the window has no permanent object or one of another class; the parent gets the
  // event all the same.
  ev.pControl = dynamic_cast<CVBControl*>(CWnd::FromHandlePermanent(hwnd));
  // The handler may destroy the control's window (and this sink with it):
  // from here on only locals and the caller's argument array are used.
  target->OnCmdMsg(static_cast<UINT>(::GetDlgCtrlID(hwnd)), static_cast<int>(code), &ev, nullptr);
  // Each value goes back, changed or not, from the one field its pointer led to. A short widens
  // with its sign, so -1 returns as -1 and not as 65535.
  for (std::size_t i = 0; i < n; ++i) {
    const vbx::ArgType type = i < desc.args.size() ? desc.args[i].type : vbx::ArgType::Long;
    const ArgSlot& slot = slots[i];
    args[i] = type == vbx::ArgType::Short ? LONG{slot.s} : type == vbx::ArgType::Hdc ? LONG{slot.dc.raw()} : slot.l;
  }
}

LRESULT VBHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Room for the window words of the hosted classes: a class that needs more
// cannot be hosted.
constexpr int kHostWndExtra = 32;

}  // namespace

// What the hosting needs of CVBControl's private parts.
struct AfxVBHostAccess {
  // A window that already has an object, as after CVBControl::Create, keeps it. A new object
  // belongs to the window once SubclassWindow succeeds and is deleted in PostNcDestroy; before
  // that it has to be deleted here.
  static void Adopt(HWND hwnd) {
    if (CWnd::FromHandlePermanent(hwnd)) return;
    auto* wnd = new CVBControl;
    wnd->m_bAutoDelete = TRUE;
    if (!wnd->SubclassWindow(hwnd)) delete wnd;
  }
  static BOOL AutoDelete(const CVBControl* wnd) { return wnd->m_bAutoDelete; }
};

namespace {

// Answers WM_NCCREATE, so FALSE makes the window creation fail. Until the entry is in the table,
// each failure path must itself release what it has taken.
LRESULT CreateHosted(HWND hwnd, LPARAM lParam) {
  const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
  CtlNames names;
  if (!cs || !ParseCtlText(cs->lpszName, names)) return FALSE;
  // Loaded before the class is looked up, because a module may register its classes while it
  // loads.
  const HINSTANCE module = ::LoadLibrary(names.module.c_str());
  // A result below HINSTANCE_ERROR is an error number and no handle, so there is nothing to free.
  if (module.raw() < HINSTANCE_ERROR) return FALSE;
  WNDCLASS wc;
  // Naming the hosting class itself is refused because VBHostProc would then forward each message
  // to itself without end. A class needing more extra bytes than the window was registered with
  // would reach past its window words.
  if (!::GetClassInfo(HINSTANCE{}, names.cls.c_str(), &wc) || !wc.lpfnWndProc || wc.lpfnWndProc == VBHostProc ||
      wc.cbWndExtra > kHostWndExtra) {
    ::FreeLibrary(module);
    return FALSE;
  }
  auto& table = hosted();
  auto h = std::make_unique<Hosted>(module, wc.lpfnWndProc, names.name, hwnd);
  Hosted* st = h.get();
  // Entered before the control sees WM_NCCREATE: messages it causes during that call must find
  // their way to its procedure, and without an entry they would get only default handling.
  table[hwnd.raw()] = std::move(h);
  // The control class sees its own creation, under its own name.
  CREATESTRUCT own = *cs;
  own.lpszName = st->name.c_str();
  own.lpszClass = names.cls.c_str();
  const LRESULT r = ::CallWindowProc(st->proc, hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&own));
  st = r ? HostedOf(hwnd) : nullptr;  // gone if the control destroyed its window
  // Replaces the three-part creation text, so that the control holds its plain name as its text.
  if (st) ::CallWindowProc(st->proc, hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(st->name.c_str()));
  return r;  // a refusal is cleaned up on the WM_NCDESTROY that follows
}

LRESULT VBHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Hosted* st = HostedOf(hwnd);
  if (message == WM_NCCREATE && !st) return CreateHosted(hwnd, lParam);
  // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE; with no entry yet
  // they get the default handling.
  if (!st) return ::DefWindowProc(hwnd, message, wParam, lParam);
  const WNDPROC proc = st->proc;
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      CREATESTRUCT own = cs ? *cs : CREATESTRUCT{};
      own.lpszName = st->name.c_str();
      const LRESULT r = ::CallWindowProc(proc, hwnd, message, wParam, reinterpret_cast<LPARAM>(&own));
      // After a refused creation or a destroyed window there is nothing to connect.
      if (r == -1 || !::IsWindow(hwnd)) return r;
      // The earlier pointer may be stale, as the control's code has just run.
      st = HostedOf(hwnd);
      if (!st) return r;
      // The control makes its model in its own WM_CREATE, so this is the first moment a sink can
      // be set. Events raised inside that call do not reach the parent through it.
      if (vbx::Control* c = vbx::ControlOf(hwnd)) c->SetEventSink(&st->sink);
      AfxVBHostAccess::Adopt(hwnd);
      return r;
    }
    case WM_NCDESTROY: {
      // The model goes with the control's own WM_NCDESTROY; its events stop first.
      if (vbx::Control* c = vbx::ControlOf(hwnd); c && c->eventSink() == &st->sink) c->SetEventSink(nullptr);
      // The control's last message runs code of the module, so the module must still be loaded
      // here.
      const LRESULT r = ::CallWindowProc(proc, hwnd, message, wParam, lParam);
      auto& table = hosted();
      auto it = table.find(hwnd.raw());
      if (it != table.end()) {
        // Copied out first, because erasing the entry destroys the struct that holds it. The
        // library is freed last.
        const HINSTANCE module = it->second->module;
        table.erase(it);
        ::FreeLibrary(module);
      }
      return r;
    }
    default:
      return ::CallWindowProc(proc, hwnd, message, wParam, lParam);
  }
}

}  // namespace

void AfxEnableVBX() {
  WNDCLASS wc;
  if (::GetClassInfo(HINSTANCE{}, kAfxVBControlClass, &wc)) return;
  wc = WNDCLASS{};
  // The hosting class's style applies to each hosted control, whatever style its own class has.
  // CS_DBLCLKS is needed for double-click messages to arrive at all.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = VBHostProc;
  // Fixed here, before it is known which control a window will hold; hence the size check in
  // CreateHosted.
  wc.cbWndExtra = kHostWndExtra;
  wc.lpszClassName = kAfxVBControlClass;
  ::RegisterClass(&wc);
}

UINT AfxRegisterVBEvent(const char* name) { return ::RegisterWindowMessage(name); }

// ---- CVBControl ------------------------------------------------------------------

BOOL CVBControl::Create(const char* ctl_text, DWORD style, const RECT& rect, CWnd* parent, UINT nID) {
  AfxEnableVBX();
  return CWnd::Create(kAfxVBControlClass, ctl_text, style, rect, parent, nID);
}

// Only objects made by Adopt delete themselves. An object the program made stays with its owner
// after the window is gone.
void CVBControl::PostNcDestroy() {
  if (AfxVBHostAccess::AutoDelete(this)) delete this;
}

// Asked afresh each time instead of cached, so it answers null once the window is gone.
vbx::Control* CVBControl::GetControl() const { return m_hWnd ? vbx::ControlOf(m_hWnd) : nullptr; }

// Reads the name stored at creation, so a later change of the window text does not alter it.
CString CVBControl::GetCtlName() const {
  const Hosted* st = m_hWnd ? HostedOf(m_hWnd) : nullptr;
  return st ? CString(st->name.c_str()) : CString();
}

// Sets m_nError on each path, which the callers rely on when they get null. The range check comes
// before the cast to WORD, where 65536 would otherwise turn into property 0.
const vbx::PropDesc* CVBControl::Prop(int prop) {
  vbx::Control* c = GetControl();
  if (!c) {
    m_nError = kAfxVBErrNoControl;
    return nullptr;
  }
  const vbx::PropDesc* p = prop >= 0 && prop <= 0xFFFF ? c->FindProp(static_cast<WORD>(prop)) : nullptr;
  m_nError = p ? vbx::kOk : vbx::kErrNoProperty;
  return p;
}

const vbx::PropDesc* CVBControl::Prop(const char* name) {
  vbx::Control* c = GetControl();
  if (!c) {
    m_nError = kAfxVBErrNoControl;
    return nullptr;
  }
  const vbx::PropDesc* p = name ? c->FindProp(std::string_view(name)) : nullptr;
  m_nError = p ? vbx::kOk : vbx::kErrNoProperty;
  return p;
}

// A null descriptor means Prop has already recorded the error. With a descriptor the control was
// found a moment ago, so it is not tested again.
BOOL CVBControl::Set(const vbx::PropDesc* p, int index, vbx::Value v) {
  if (!p) return FALSE;
  m_nError = GetControl()->SetProp(p->index, index, v);
  return m_nError == vbx::kOk ? TRUE : FALSE;
}

LONG CVBControl::GetNumProperty(int prop, int index) {
  LONG out = 0;
  // When Prop fails, its error stays in m_nError and the last line answers 0.
  if (const vbx::PropDesc* p = Prop(prop)) m_nError = GetControl()->GetNum(p->index, out, index);
  return m_nError == vbx::kOk ? out : 0;
}

LONG CVBControl::GetNumProperty(const char* name, int index) {
  const vbx::PropDesc* p = Prop(name);
  // The call by number repeats the lookup and sets m_nError anew; if the name is unknown, the
  // error from Prop stands.
  return p ? GetNumProperty(p->index, index) : 0;
}

BOOL CVBControl::SetNumProperty(int prop, LONG value, int index) { return Set(Prop(prop), index, value); }

BOOL CVBControl::SetNumProperty(const char* name, LONG value, int index) { return Set(Prop(name), index, value); }

CString CVBControl::GetStrProperty(int prop, int index) {
  std::string out;
  if (const vbx::PropDesc* p = Prop(prop)) m_nError = GetControl()->GetText(p->index, out, index);
  return m_nError == vbx::kOk ? CString(std::move(out)) : CString();
}

CString CVBControl::GetStrProperty(const char* name, int index) {
  const vbx::PropDesc* p = Prop(name);
  return p ? GetStrProperty(p->index, index) : CString();
}

BOOL CVBControl::SetStrProperty(int prop, const char* value, int index) {
  // A null text is set as an empty one.
  return Set(Prop(prop), index, std::string(value ? value : ""));
}

BOOL CVBControl::SetStrProperty(const char* name, const char* value, int index) {
  return Set(Prop(name), index, std::string(value ? value : ""));
}

float CVBControl::GetFloatProperty(int prop, int index) {
  float out = 0.0f;
  if (const vbx::PropDesc* p = Prop(prop)) m_nError = GetControl()->GetFloat(p->index, out, index);
  return m_nError == vbx::kOk ? out : 0.0f;
}

float CVBControl::GetFloatProperty(const char* name, int index) {
  const vbx::PropDesc* p = Prop(name);
  return p ? GetFloatProperty(p->index, index) : 0.0f;
}

BOOL CVBControl::SetFloatProperty(int prop, float value, int index) { return Set(Prop(prop), index, value); }

BOOL CVBControl::SetFloatProperty(const char* name, float value, int index) { return Set(Prop(name), index, value); }

// Unlike the property calls, this query leaves m_nError alone.
int CVBControl::GetPropIndex(const char* name) const {
  const vbx::Control* c = GetControl();
  const vbx::PropDesc* p = c && name ? c->FindProp(std::string_view(name)) : nullptr;
  return p ? p->index : -1;
}

int CVBControl::GetEventIndex(const char* name) const {
  const vbx::Control* c = GetControl();
  return c && name ? c->FindEvent(name) : -1;
}

int CVBControl::GetNumProps() const {
  const vbx::Control* c = GetControl();
  return c ? static_cast<int>(c->Class().props.size()) : 0;
}

int CVBControl::GetNumEvents() const {
  const vbx::Control* c = GetControl();
  return c ? static_cast<int>(c->Class().events.size()) : 0;
}

const char* CVBControl::GetPropName(int prop) const {
  const vbx::Control* c = GetControl();
  const vbx::PropDesc* p = c && prop >= 0 && prop <= 0xFFFF ? c->FindProp(static_cast<WORD>(prop)) : nullptr;
  // The text belongs to the property descriptor; the caller must not free it.
  return p ? p->name.c_str() : nullptr;
}

const char* CVBControl::GetEventName(int event) const {
  const vbx::Control* c = GetControl();
  if (!c || event < 0 || static_cast<std::size_t>(event) >= c->Class().events.size()) return nullptr;
  // Event names are the class's constant texts.
  return c->Class().events[static_cast<std::size_t>(event)].name.data();
}

void DDX_VBControl(CDataExchange* dx, int nIDC, CVBControl*& control) {
  // Once bound, later exchanges in either direction change nothing. An object made by Adopt dies
  // with its window, so the pointer must not be used after that.
  if (control || !dx) return;
  const HWND item = dx->PrepareCtrl(nIDC);
  if (!item) return;
  control = dynamic_cast<CVBControl*>(CWnd::FromHandlePermanent(item));
}
