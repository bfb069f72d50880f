// Hosting custom controls (platform/vbx) in class-library windows.
//
// A custom control sits in a window of the class "VBControl" whose text
// names the control: "MODULE;Class;Name" ("SSPP20.VBX;SpreadSheet;Spread1"),
// in a dialog template item or through CVBControl::Create. Creating such a
// window loads the module by name, then hands every message on to the
// window procedure of the named control class (the control's own WM_CREATE
// makes its model and binds it to the window), keeps the name as the window
// text, sets an event sink on the bound control and gives the window a
// CVBControl (the one Create was called on, else a new one that deletes
// itself with the window), so CWnd::FromHandle answers a CVBControl. A
// module or class that is missing fails the creation (and with it a dialog
// of that template); the module is freed again with the window.
//
// Events: AfxRegisterVBEvent gives an event name its code (the number of the
// name's atom). The sink hands an event whose name has a code to the parent
// window's OnCmdMsg(child id, code, AFX_VBXEVENT*, nullptr), where
// ON_VBXEVENT entries pick it up; the event's arguments are pointers to the
// values, last argument first, each of the argument's own type (short, LONG
// or HDC). What a handler writes through them (a Cancel flag, a key code set
// to 0) goes back to the control. Events go straight to the parent's object;
// no WM_VBXFIREEVENT is sent. One thread only.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/wnd.h"
#include "platform/vbx/vbxctl.h"

// The window class of hosted controls, as dialog templates name it.
constexpr const char* kAfxVBControlClass = "VBControl";

// The result of a property call on a window without a bound control.
constexpr int kAfxVBErrNoControl = 91;

// Registers the "VBControl" window class (again: nothing). Programs call it
// at start-up before making dialogs that hold custom controls; Create calls
// it too.
void AfxEnableVBX();

// The code of an event name: the same for the same name (any case), 0 for
// an empty name. Codes stay valid for the whole run.
UINT AfxRegisterVBEvent(const char* name);

class CVBControl;

// What OnCmdMsg gets in pExtra for a custom-control event.
struct AFX_VBXEVENT {
  void* params = nullptr;      // void* array: a pointer to each argument, last argument first
  int nArgs = 0;               // entries of that array
  int nIndex = 0;              // the event's number in the control's class
  CVBControl* pControl = nullptr;  // the control that raised it
};

// The i-th pointer of an event's argument array as a reference to its
// value: AfxEventParam<LONG>(params, 0).
template <class T>
T& AfxEventParam(void* params, int i) {
  return *static_cast<T*>(static_cast<void**>(params)[i]);
}

class CDataExchange;

class CVBControl : public CWnd {
  DECLARE_DYNAMIC(CVBControl)

 public:
  CVBControl() = default;
  ~CVBControl() override = default;

  // A hosted control from code: ctl_text is "MODULE;Class;Name", style gets
  // WS_CHILD. FALSE when the module or the class is missing or the window
  // could not be made.
  using CWnd::Create;
  BOOL Create(const char* ctl_text, DWORD style, const RECT& rect, CWnd* parent, UINT nID);

  // The control bound to the window; null when there is none.
  vbx::Control* GetControl() const;
  // The name the creation gave (the third part of the window text).
  CString GetCtlName() const;

  // Property calls by number or by name (names without case), with an array
  // index for the properties that take one. Each sets m_nError (vbx::kOk or
  // the control's error number); a failed read answers 0, 0.0f or "".
  LONG GetNumProperty(int prop, int index = 0);
  LONG GetNumProperty(const char* name, int index = 0);
  BOOL SetNumProperty(int prop, LONG value, int index = 0);
  BOOL SetNumProperty(const char* name, LONG value, int index = 0);
  CString GetStrProperty(int prop, int index = 0);
  CString GetStrProperty(const char* name, int index = 0);
  BOOL SetStrProperty(int prop, const char* value, int index = 0);
  BOOL SetStrProperty(const char* name, const char* value, int index = 0);
  float GetFloatProperty(int prop, int index = 0);
  float GetFloatProperty(const char* name, int index = 0);
  BOOL SetFloatProperty(int prop, float value, int index = 0);
  BOOL SetFloatProperty(const char* name, float value, int index = 0);

  // The number of a property or an event by name (without case); -1 when
  // the control has none of that name (or there is no control).
  int GetPropIndex(const char* name) const;
  int GetEventIndex(const char* name) const;
  int GetNumProps() const;
  int GetNumEvents() const;
  // The name of property number prop, or of the n-th event; null when there
  // is none.
  const char* GetPropName(int prop) const;
  const char* GetEventName(int event) const;

  // The error number of the last property call.
  int m_nError = vbx::kOk;

 protected:
  void PostNcDestroy() override;

 private:
  BOOL Set(const vbx::PropDesc* p, int index, vbx::Value v);
  const vbx::PropDesc* Prop(int prop);
  const vbx::PropDesc* Prop(const char* name);

  BOOL m_bAutoDelete = FALSE;  // made by the hosting for a dialog item
  friend struct AfxVBHostAccess;
};

// Binds the custom control of dialog item nIDC to control while control is
// still null: the item's CVBControl. A dialog without the item skips the
// exchange (as the other exchanges do); an item that is no hosted control
// leaves control null.
void DDX_VBControl(CDataExchange* dx, int nIDC, CVBControl*& control);

// void handler(UINT nID, int nIndex, CWnd* control, void* params) for the
// event whose code the UINT variable holds (AfxRegisterVBEvent), from the
// control with child id id.
#define ON_VBXEVENT(codeVariable, id, memberFxn)                                                              \
  AFX_MSGMAP_ENTRY{.kind = AfxEntryKind::ControlEvent,                                                        \
                   .nID = static_cast<UINT>(id),                                                              \
                   .nLastID = static_cast<UINT>(id),                                                          \
                   .pnMessage = &(codeVariable),                                                              \
                   .pfn = [](CCmdTarget* afx_target, AFX_MSGCALL& afx_call) -> BOOL {                         \
                     auto* afx_event = static_cast<AFX_VBXEVENT*>(afx_call.pExtra);                           \
                     if (!afx_event) return FALSE;                                                            \
                     static_cast<ThisClass*>(afx_target)->memberFxn(afx_call.nID, afx_event->nIndex,          \
                                                                    afx_event->pControl, afx_event->params); \
                     return TRUE;                                                                             \
                   }},
