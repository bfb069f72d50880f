// CCmdTarget's record and root message map, the message-map searches and
// command dispatch from an object's own map.
#include "platform/afx/cmdtarg.h"

#include "platform/afx/cmdui.h"
#include "platform/win/cursor.h"

// Commands enter through OnCmdMsg, which finds an entry by way of GetMessageMap and either reports
// it or calls its handler. The message and command searches share one walk and differ only in
// their test. The wait-cursor calls share one nesting count across all objects, so each begin
// needs its end.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static constexpr AFX_MSGMAP_ENTRY entries[] = {AFX_MSGMAP_ENTRY{}};
  static constexpr AFX_MSGMAP map{nullptr, entries};
  return &map;
}

namespace {

// Tries a class's own entries before its base's, in table order, so the first match wins. Every
// table must finish with an End entry.
template <class Match>
const AFX_MSGMAP_ENTRY* find_entry(const AFX_MSGMAP* map, Match match) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->kind != AfxEntryKind::End; ++e)
      if (match(*e)) return e;
  return nullptr;
}

}  // namespace

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message) {
  return find_entry(map, [message](const AFX_MSGMAP_ENTRY& e) {
    switch (e.kind) {
      case AfxEntryKind::Message: return e.nMessage == message;
      // The number is read through the pointer at search time; zero never matches.
      case AfxEntryKind::RegisteredMessage: return e.pnMessage && *e.pnMessage != 0 && *e.pnMessage == message;
      default: return false;
    }
  });
}

const AFX_MSGMAP_ENTRY* AfxFindCommandEntry(const AFX_MSGMAP* map, int nCode, UINT nID) {
  return find_entry(map, [nCode, nID](const AFX_MSGMAP_ENTRY& e) {
    const bool in_range = nID >= e.nID && nID <= e.nLastID;
    switch (e.kind) {
      case AfxEntryKind::Command:
        // Keeps an update request from running the command itself. With nID 100 and nLastID 105,
        // command 103 matches.
        return nCode != CN_UPDATE_COMMAND_UI && static_cast<int>(e.nCode) == nCode && in_range;
      case AfxEntryKind::UpdateCommandUI: return nCode == CN_UPDATE_COMMAND_UI && in_range;
      case AfxEntryKind::ControlEvent:
        return e.pnMessage && *e.pnMessage != 0 && static_cast<int>(*e.pnMessage) == nCode && e.nID == nID;
      default: return false;
    }
  });
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handler_info) {
  const AFX_MSGMAP_ENTRY* e = AfxFindCommandEntry(GetMessageMap(), nCode, nID);
  if (!e) return FALSE;
  // DoUpdate relies on this early return to ask about CN_COMMAND without running it.
  if (handler_info) {
    handler_info->pTarget = this;
    handler_info->pEntry = e;
    return TRUE;
  }
  AFX_MSGCALL call;
  call.nID = nID;
  call.nCode = static_cast<UINT>(nCode);
  call.pExtra = pExtra;
  if (nCode == CN_UPDATE_COMMAND_UI) {
    auto* ui = static_cast<CCmdUI*>(pExtra);
    call.pCmdUI = ui;
    // Cleared first, so an earlier target's ContinueRouting does not count for this handler.
    ui->m_bContinueRouting = FALSE;
    e->pfn(this, call);
    return ui->m_bContinueRouting ? FALSE : TRUE;
  }
  return e->pfn(this, call);
}

namespace {
int wait_depth = 0;
HCURSOR saved_cursor;
}  // namespace

void CCmdTarget::BeginWaitCursor() {
  // Only the outermost call saves the cursor; after two begins, the first end leaves depth 1 and
  // the second restores.
  if (wait_depth++ == 0) saved_cursor = ::SetCursor(::LoadCursor(HINSTANCE{}, IDC_WAIT));
}

void CCmdTarget::EndWaitCursor() {
  if (wait_depth == 0) return;
  if (--wait_depth == 0) ::SetCursor(saved_cursor);
}

void CCmdTarget::RestoreWaitCursor() {
  if (wait_depth > 0) ::SetCursor(::LoadCursor(HINSTANCE{}, IDC_WAIT));
}
