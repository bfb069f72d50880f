// COleClientItem: an embedded object in a container document.
//
// The item creates its object by class id (CreateNewItem: through the
// class registration table, platform/win/regdb.h), gives it the item's
// client site and advise sink, and then drives it through its interfaces:
// Draw into a DC and a rectangle (IViewObject), DoVerb in a view, Close
// back to the loaded state, the extent (HIMETRIC). In-place activation is
// windowless: the object keeps drawing through the container, the site
// hears the state changes (loaded, active, active with its user interface)
// and the item passes them on to OnActivate / OnActivateUI / OnDeactivateUI
// / OnDeactivate and OnChange(OLE_CHANGED_STATE). The object's own changes
// arrive as OnChange(OLE_CHANGED, aspect), its closing as OLE_CLOSED. The
// item's place in the view comes from OnGetItemPosition; an object that
// moves itself calls OnChangeItemPosition. Delete releases the object,
// leaves the document and deletes the item. One thread only.
#pragma once

#include "platform/afx/geom.h"
#include "platform/afx/oledoc.h"
#include "platform/win/oleidl.h"

class CDC;
class CView;

enum OLE_NOTIFICATION { OLE_CHANGED, OLE_SAVED, OLE_CLOSED, OLE_RENAMED, OLE_CHANGED_STATE, OLE_CHANGED_ASPECT };
enum OLERENDER { OLERENDER_NONE = 0, OLERENDER_DRAW = 1, OLERENDER_FORMAT = 2, OLERENDER_ASIS = 3 };
enum OLE_OBJTYPE { OT_UNKNOWN = 0, OT_LINK = 1, OT_EMBEDDED = 2, OT_STATIC = 3 };

class COleClientItem : public CDocItem {
  DECLARE_DYNAMIC(COleClientItem)

 public:
  enum ItemState { emptyState, loadedState, openState, activeState, activeUIState };

  // Joins the document when one is given.
  explicit COleClientItem(COleDocument* container = nullptr);
  ~COleClientItem() override;

  // Creates the object of the class (render: how it is drawn; only
  // drawing is supported). FALSE when the class cannot be created.
  BOOL CreateNewItem(REFCLSID clsid, OLERENDER render = OLERENDER_DRAW, WORD format = 0,
                     FORMATETC* formatetc = nullptr);
  // Lets go of the object (closing it first); the item is empty after.
  void Release(DWORD close = OLECLOSE_NOSAVE);
  // Release, leave the document, and delete the item when auto_delete.
  void Delete(BOOL auto_delete = TRUE);

  // Draws the object into bounds (logical units of dc); aspect -1: the
  // item's draw aspect. FALSE without an object or when it cannot draw.
  BOOL Draw(CDC* dc, const RECT* bounds, DWORD aspect = static_cast<DWORD>(-1));
  // Runs a verb in the view (OLEIVERB_PRIMARY, _SHOW, ...); FALSE when
  // the object refused it.
  BOOL DoVerb(LONG verb, CView* view, MSG* msg = nullptr);
  // Back to the loaded state (an in-place active object deactivates).
  void Close(DWORD save_option = OLECLOSE_SAVEIFDIRTY);
  // The object's extent in HIMETRIC; FALSE when it has none.
  BOOL GetExtent(SIZE* out, DWORD aspect = static_cast<DWORD>(-1));
  BOOL SetExtent(const CSize& size, DWORD aspect = DVASPECT_CONTENT);
  // Tells an in-place active object its new place (client coordinates of
  // its view); pos null: from OnGetItemPosition.
  void SetItemRects(const RECT* pos = nullptr, const RECT* clip = nullptr);

  UINT GetItemState() const { return m_nItemState; }
  BOOL IsInPlaceActive() const { return m_nItemState == activeState || m_nItemState == activeUIState; }
  BOOL IsOpen() const { return m_nItemState == openState; }
  OLE_OBJTYPE GetType() const { return m_lpObject ? OT_EMBEDDED : OT_UNKNOWN; }
  DWORD GetDrawAspect() const { return m_nDrawAspect; }
  // Draws another aspect from now on: the view advise follows, and
  // OnChange(OLE_CHANGED_ASPECT, aspect) tells the item.
  void SetDrawAspect(DWORD aspect);
  // The view the item was last activated in, while it is active.
  CView* GetActiveView() const { return IsInPlaceActive() ? m_pView : nullptr; }
  COleDocument* GetDocument() const { return m_pDocument; }
  // The item's client site (no reference added).
  IOleClientSite* GetClientSite();
  // The object's misc status for the draw aspect (0 without an object).
  DWORD GetMiscStatus() const;

  IOleObject* m_lpObject = nullptr;
  DWORD m_nDrawAspect = DVASPECT_CONTENT;

  // ---- Notifications (overridable)
  // The object changed (OLE_CHANGED: aspect in param), saved, closed, or
  // its state (OLE_CHANGED_STATE: the new state in param).
  virtual void OnChange(OLE_NOTIFICATION code, DWORD param);
  // The item's place in the active view, client coordinates. Default: empty.
  virtual void OnGetItemPosition(CRect& pos);
  // The object asks to move; default: SetItemRects(pos), TRUE.
  virtual BOOL OnChangeItemPosition(const CRect& pos);
  virtual void OnActivate() {}
  virtual void OnActivateUI() {}
  virtual void OnDeactivateUI(BOOL) {}
  virtual void OnDeactivate() {}

 protected:
  UINT m_nItemState = emptyState;
  CView* m_pView = nullptr;

 private:
  class Site;
  void SetState(UINT state);
  Site* m_pSite;
  DWORD m_dwAdvise = 0;

  friend class Site;
};
