// Message maps: which member function of a class handles which message.
//
// A class with DECLARE_MESSAGE_MAP() gets a constant table of entries between
// BEGIN_MESSAGE_MAP(cls, base) and END_MESSAGE_MAP(), chained to its base
// class's table. Each entry says what it matches (its kind and numbers) and
// holds a small adapter: a captureless lambda, written by the entry macro,
// that casts the target to the class and calls the handler with the
// parameters unpacked for its signature. No member pointer is ever cast, and
// the handler's access (protected handlers are fine) is checked where the map
// is written. Lookup walks the table of the most derived class first, each
// table top to bottom; the first match handles the message.
//
// Entry kinds: window messages by number (ON_MESSAGE, and the ON_WM_ entries
// of wmmap.h),
// messages whose number is read from a variable when a message arrives
// (ON_REGISTERED_MESSAGE: registered and atom-numbered messages), commands
// and control notifications by id range and code (ON_COMMAND, ranges,
// ON_CONTROL and the ON_BN_/ON_EN_/ON_LBN_/ON_CBN_ entries), update handlers
// (ON_UPDATE_COMMAND_UI with CCmdUI), and custom-control events whose code is
// a registered event name read when the event arrives (ON_VBXEVENT, in the
// control-hosting header). Commands have their own search, AfxFindCommandEntry,
// used by CCmdTarget::OnCmdMsg.
#pragma once

#include "platform/win/controls.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "platform/win/windef.h"

class CCmdTarget;
class CCmdUI;

// Marks message handlers in class declarations (no effect).
#define afx_msg

// What an entry's adapter gets, and the result it gives back.
struct AFX_MSGCALL {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  UINT nID = 0;              // command entries: the command id
  UINT nCode = 0;            // command entries: the notification code
  CCmdUI* pCmdUI = nullptr;  // update entries
  void* pExtra = nullptr;    // custom-control events: their arguments
  LRESULT result = 0;
};

// Calls the handler; FALSE when it declined the message (the search then
// stops; the caller goes on to the default handling).
using AFX_PMSG = BOOL (*)(CCmdTarget* target, AFX_MSGCALL& call);

enum class AfxEntryKind : BYTE {
  End,                // closes a table
  Message,            // nMessage
  RegisteredMessage,  // *pnMessage (0: not registered, matches nothing)
  Command,            // nCode (CN_COMMAND or a notification) for ids nID..nLastID
  UpdateCommandUI,    // CN_UPDATE_COMMAND_UI for ids nID..nLastID
  ControlEvent,       // *pnMessage (a registered event code) from control nID
};

// The codes OnCmdMsg gets besides control notifications.
constexpr int CN_COMMAND = 0;               // a menu, accelerator or button command
constexpr int CN_UPDATE_COMMAND_UI = -1;    // pExtra is the CCmdUI to update

struct AFX_MSGMAP_ENTRY {
  AfxEntryKind kind = AfxEntryKind::End;
  UINT nMessage = 0;
  UINT nCode = 0;
  UINT nID = 0;
  UINT nLastID = 0;
  const UINT* pnMessage = nullptr;
  AFX_PMSG pfn = nullptr;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root table
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// The entry that handles window message `message`, searching the table and
// then its bases; null when none does.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message);
// The entry that handles command or notification nCode from id nID (for
// ControlEvent entries nCode is the event's registered code); null when none.
const AFX_MSGMAP_ENTRY* AfxFindCommandEntry(const AFX_MSGMAP* map, int nCode, UINT nID);

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                             \
    using ThisClass [[maybe_unused]] = theClass;                                \
    using TheBaseClass = baseClass;                                             \
    static constexpr AFX_MSGMAP_ENTRY afx_entries[] = {

#define END_MESSAGE_MAP()                                                         \
  AFX_MSGMAP_ENTRY{}                                                              \
  }                                                                               \
  ;                                                                               \
  static constexpr AFX_MSGMAP afx_map{&TheBaseClass::GetThisMessageMap, afx_entries}; \
  return &afx_map;                                                                \
  }

// LRESULT handler(WPARAM, LPARAM) for a message number known when compiling.
#define ON_MESSAGE(message, memberFxn)                                                                   \
  AFX_MSGMAP_ENTRY{.kind = AfxEntryKind::Message,                                                        \
                   .nMessage = (message),                                                                \
                   .pfn = [](CCmdTarget* afx_target, AFX_MSGCALL& afx_call) -> BOOL {                    \
                     afx_call.result = static_cast<ThisClass*>(afx_target)->memberFxn(afx_call.wParam,   \
                                                                                      afx_call.lParam);  \
                     return TRUE;                                                                        \
                   }},

// LRESULT handler(WPARAM, LPARAM) for the message whose number the UINT
// variable holds (RegisterWindowMessage or AddAtom at start-up).
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                              \
  AFX_MSGMAP_ENTRY{.kind = AfxEntryKind::RegisteredMessage,                                             \
                   .pnMessage = &(nMessageVariable),                                                    \
                   .pfn = [](CCmdTarget* afx_target, AFX_MSGCALL& afx_call) -> BOOL {                   \
                     afx_call.result = static_cast<ThisClass*>(afx_target)->memberFxn(afx_call.wParam,  \
                                                                                      afx_call.lParam); \
                     return TRUE;                                                                       \
                   }},

// An entry for the commands nID..nLastID with code nCode; `call` is the
// statement that runs the handler (afx_call.nID is the command id).
#define AFX_ON_COMMAND_ENTRY(code, id, last_id, call)                                    \
  AFX_MSGMAP_ENTRY{.kind = AfxEntryKind::Command,                                        \
                   .nCode = static_cast<UINT>(code),                                     \
                   .nID = (id),                                                          \
                   .nLastID = (last_id),                                                 \
                   .pfn = [](CCmdTarget* afx_target, AFX_MSGCALL& afx_call) -> BOOL {    \
                     [[maybe_unused]] ThisClass* afx_this = static_cast<ThisClass*>(afx_target); \
                     static_cast<void>(afx_call);                                        \
                     call;                                                               \
                     return TRUE;                                                        \
                   }},

// void handler() for command id.
#define ON_COMMAND(id, memberFxn) AFX_ON_COMMAND_ENTRY(CN_COMMAND, id, id, afx_this->memberFxn())
// void handler(UINT nID) for the commands id..last_id.
#define ON_COMMAND_RANGE(id, last_id, memberFxn) \
  AFX_ON_COMMAND_ENTRY(CN_COMMAND, id, last_id, afx_this->memberFxn(afx_call.nID))
// BOOL handler(UINT nID): FALSE lets the command go on to the next target.
#define ON_COMMAND_EX(id, memberFxn)                                                      \
  AFX_MSGMAP_ENTRY{.kind = AfxEntryKind::Command,                                         \
                   .nCode = static_cast<UINT>(CN_COMMAND),                                \
                   .nID = (id),                                                           \
                   .nLastID = (id),                                                       \
                   .pfn = [](CCmdTarget* afx_target, AFX_MSGCALL& afx_call) -> BOOL {     \
                     return static_cast<ThisClass*>(afx_target)->memberFxn(afx_call.nID); \
                   }},
// void handler() for notification code from the control with child id id.
#define ON_CONTROL(code, id, memberFxn) AFX_ON_COMMAND_ENTRY(code, id, id, afx_this->memberFxn())
// void handler(UINT nID) for notification code from the controls id..last_id.
#define ON_CONTROL_RANGE(code, id, last_id, memberFxn) \
  AFX_ON_COMMAND_ENTRY(code, id, last_id, afx_this->memberFxn(afx_call.nID))

// The standard control notifications (codes in platform/win/controls.h).
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)

// void handler(CCmdUI*) for command id, and for id..last_id.
#define ON_UPDATE_COMMAND_UI_RANGE(id, last_id, memberFxn)                             \
  AFX_MSGMAP_ENTRY{.kind = AfxEntryKind::UpdateCommandUI,                              \
                   .nCode = static_cast<UINT>(CN_UPDATE_COMMAND_UI),                   \
                   .nID = (id),                                                        \
                   .nLastID = (last_id),                                               \
                   .pfn = [](CCmdTarget* afx_target, AFX_MSGCALL& afx_call) -> BOOL {  \
                     static_cast<ThisClass*>(afx_target)->memberFxn(afx_call.pCmdUI);  \
                     return TRUE;                                                      \
                   }},
#define ON_UPDATE_COMMAND_UI(id, memberFxn) ON_UPDATE_COMMAND_UI_RANGE(id, id, memberFxn)
