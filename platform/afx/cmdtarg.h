// CCmdTarget: the root of every class that has a message map.
//
// It owns the root table (no entries) that every message map chains to, and
// the virtual GetMessageMap through which a window finds its most derived
// table. Command routing (OnCmdMsg, CCmdUI) joins this class when frames,
// views and documents arrive; the entry layout already has room for it.
#pragma once

#include "platform/afx/msgmap.h"
#include "platform/afx/object.h"

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget() = default;
  // The message map of the object's own class (the most derived one).
  virtual const AFX_MSGMAP* GetMessageMap() const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
};
