// CCmdTarget: the root of every class that has a message map, and the
// receiver of routed commands.
//
// It owns the root table (no entries) that every message map chains to, and
// the virtual GetMessageMap through which a window finds its most derived
// table. OnCmdMsg looks a command, a control notification, an update request
// or a custom-control event up in the object's own map; frames, views and
// documents override it to pass what they do not handle to the next target
// (frame -> view -> document -> frame -> application).
#pragma once

#include "platform/afx/msgmap.h"
#include "platform/afx/object.h"

// Filled by OnCmdMsg, instead of calling the handler, when the caller only
// asks who would handle the command.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget = nullptr;
  const AFX_MSGMAP_ENTRY* pEntry = nullptr;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget() = default;
  // The message map of the object's own class (the most derived one).
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // Handles command nID with code nCode (CN_COMMAND, CN_UPDATE_COMMAND_UI
  // with the CCmdUI in pExtra, a control notification, or a custom-control
  // event's registered code with its arguments in pExtra) from this object's
  // message map. With handler_info, only fills it in and calls nothing. TRUE
  // when an entry handled it (an ON_COMMAND_EX handler may decline; an update
  // handler that called ContinueRouting counts as not handled).
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handler_info);

  // The wait cursor while a long command runs (through the platform cursor).
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
};
