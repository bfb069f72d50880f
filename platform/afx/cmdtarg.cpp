// CCmdTarget's record and root message map, and the message-map search.
#include "platform/afx/cmdtarg.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static constexpr AFX_MSGMAP_ENTRY entries[] = {AFX_MSGMAP_ENTRY{}};
  static constexpr AFX_MSGMAP map{nullptr, entries};
  return &map;
}

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->kind != AfxEntryKind::End; ++e) {
      switch (e->kind) {
        case AfxEntryKind::Message:
          if (e->nMessage == message) return e;
          break;
        case AfxEntryKind::RegisteredMessage:
          if (e->pnMessage && *e->pnMessage != 0 && *e->pnMessage == message) return e;
          break;
        default: break;
      }
    }
  }
  return nullptr;
}
