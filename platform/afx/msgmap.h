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
// Entry kinds so far: window messages by number (ON_MESSAGE and the ON_WM_
// entries) and messages whose number is read from a variable when a message
// arrives (ON_REGISTERED_MESSAGE: registered and atom-numbered messages).
// Commands (ON_COMMAND, ranges, ON_UPDATE_COMMAND_UI with CCmdUI) are further
// kinds over the same entry: they use nCode, nID, nLastID and the call's
// nID/pCmdUI fields, and their own lookup beside AfxFindMessageEntry.
#pragma once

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
  LRESULT result = 0;
};

// Calls the handler; FALSE when it declined the message (the search then
// stops; the caller goes on to the default handling).
using AFX_PMSG = BOOL (*)(CCmdTarget* target, AFX_MSGCALL& call);

enum class AfxEntryKind : BYTE {
  End,                // closes a table
  Message,            // nMessage
  RegisteredMessage,  // *pnMessage (0: not registered, matches nothing)
};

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

// An entry for a window message whose handler takes no parameters and
// answers 0 (the statement is the call).
#define AFX_ON_WM_VOID(msg, call)                                                          \
  AFX_MSGMAP_ENTRY{.kind = AfxEntryKind::Message,                                          \
                   .nMessage = (msg),                                                      \
                   .pfn = [](CCmdTarget* afx_target, AFX_MSGCALL& afx_call) -> BOOL {      \
                     static_cast<ThisClass*>(afx_target)->call;                            \
                     afx_call.result = 0;                                                  \
                     return TRUE;                                                          \
                   }},

// int OnCreate(LPCREATESTRUCT): -1 ends the creation.
#define ON_WM_CREATE()                                                                            \
  AFX_MSGMAP_ENTRY{.kind = AfxEntryKind::Message,                                                 \
                   .nMessage = WM_CREATE,                                                         \
                   .pfn = [](CCmdTarget* afx_target, AFX_MSGCALL& afx_call) -> BOOL {             \
                     afx_call.result = static_cast<ThisClass*>(afx_target)->OnCreate(             \
                         reinterpret_cast<LPCREATESTRUCT>(afx_call.lParam));                      \
                     return TRUE;                                                                 \
                   }},

// void OnDestroy(), void OnClose(), void OnNcDestroy().
#define ON_WM_DESTROY() AFX_ON_WM_VOID(WM_DESTROY, OnDestroy())
#define ON_WM_CLOSE() AFX_ON_WM_VOID(WM_CLOSE, OnClose())
#define ON_WM_NCDESTROY() AFX_ON_WM_VOID(WM_NCDESTROY, OnNcDestroy())

// void OnTimer(UINT nIDEvent).
#define ON_WM_TIMER()                                                                            \
  AFX_MSGMAP_ENTRY{.kind = AfxEntryKind::Message,                                                \
                   .nMessage = WM_TIMER,                                                         \
                   .pfn = [](CCmdTarget* afx_target, AFX_MSGCALL& afx_call) -> BOOL {            \
                     static_cast<ThisClass*>(afx_target)->OnTimer(static_cast<UINT>(afx_call.wParam)); \
                     afx_call.result = 0;                                                        \
                     return TRUE;                                                                \
                   }},
