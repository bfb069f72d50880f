// The client item (olecli.h) and its site: the client site, the advise
// sink and the windowless in-place site of one embedded object.
#include "platform/afx/olecli.h"

#include "platform/afx/app.h"
#include "platform/afx/dc.h"
#include "platform/afx/doctmpl.h"
#include "platform/afx/frame.h"
#include "platform/afx/view.h"
#include "platform/win/menu.h"
#include "platform/win/regdb.h"

IMPLEMENT_DYNAMIC(COleClientItem, CDocItem)

class COleClientItem::Site final : public IOleClientSite, public IAdviseSink, public IOleInPlaceSite {
 public:
  explicit Site(COleClientItem* item) : item_(item) {}

  // Each of the three bases has its own IUnknown part, so the casts choose which one is handed
  // out. IUnknown is answered with the client site pointer, which keeps the object's identity the
  // same on every query.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IAdviseSink) *out = static_cast<IAdviseSink*>(this);
    else if (iid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The item owns the site; the count only shows who still holds it.
  ULONG AddRef() override { return ++refs_; }
  // The count stops at zero instead of wrapping, and reaching zero deletes nothing. The site lives
  // until the item's destructor deletes it.
  ULONG Release() override { return refs_ ? --refs_ : 0; }

  // IOleClientSite
  HRESULT SaveObject() override { return S_OK; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL show) override {
    // Hiding matters only for an open item. An item that is active in place keeps its state when
    // its separate window goes away.
    if (show) item_->SetState(openState);
    else if (item_->m_nItemState == openState) item_->SetState(loadedState);
    return S_OK;
  }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IAdviseSink
  void OnDataChange(FORMATETC*, STGMEDIUM*) override {}
  void OnViewChange(DWORD aspect, LONG) override { item_->OnChange(OLE_CHANGED, aspect); }
  void OnRename(void*) override { item_->OnChange(OLE_RENAMED, 0); }
  void OnSave() override { item_->OnChange(OLE_SAVED, 0); }
  void OnClose() override {
    // The state changes before the closing notice. An item closed from activeUIState first gets
    // OLE_CHANGED_STATE with loadedState, then OLE_CLOSED, and GetItemState already answers
    // loadedState in both handlers.
    if (item_->m_nItemState != emptyState) item_->SetState(loadedState);
    item_->OnChange(OLE_CLOSED, 0);
  }

  // IOleInPlaceSite
  HRESULT GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = item_->m_pView ? item_->m_pView->GetSafeHwnd() : HWND{};
    return *out ? S_OK : E_FAIL;
  }
  // In-place activation needs a view, which DoVerb stores before it calls the object. A verb run
  // with a null view gets S_FALSE here.
  HRESULT CanInPlaceActivate() override { return item_->m_pView ? S_OK : S_FALSE; }
  HRESULT OnInPlaceActivate() override {
    // The state is set before the hook runs, so OnActivate can already rely on IsInPlaceActive and
    // GetActiveView.
    item_->SetState(activeState);
    item_->OnActivate();
    return S_OK;
  }
  HRESULT OnUIActivate() override {
    ShowContainerMenu();
    item_->SetState(activeUIState);
    item_->OnActivateUI();
    return S_OK;
  }
  HRESULT OnUIDeactivate(BOOL undoable) override {
    RestoreFrameMenu();
    // Losing the user interface leaves the object active in place. Only OnInPlaceDeactivate takes
    // the item back to loadedState.
    item_->SetState(activeState);
    item_->OnDeactivateUI(undoable);
    return S_OK;
  }
  HRESULT OnInPlaceDeactivate() override {
    item_->SetState(loadedState);
    item_->OnDeactivate();
    return S_OK;
  }
  HRESULT OnPosRectChange(const RECT* pos) override {
    if (!pos) return E_POINTER;
    return item_->OnChangeItemPosition(CRect(*pos)) ? S_OK : E_FAIL;
  }

  ULONG refs() const { return refs_; }

 private:
  // While the object is active with its user interface, the frame of its
  // view shows the menu and keys of the template's container resources.
  void ShowContainerMenu() {
    CFrameWnd* frame = item_->m_pView ? item_->m_pView->GetParentFrame() : nullptr;
    const CDocTemplate* tmpl = item_->m_pDocument ? item_->m_pDocument->GetDocTemplate() : nullptr;
    // A set frame_ means the menu is already swapped. A second swap would save the container menu
    // as the one to restore and lose the frame's own menu.
    if (!frame || !tmpl || !tmpl->m_nIDContainerResource || frame_) return;
    const HINSTANCE res = AfxGetResourceHandle();
    const HMENU menu = ::LoadMenu(res, MAKEINTRESOURCE(tmpl->m_nIDContainerResource));
    // Without a container menu nothing is touched, neither the frame's menu nor its keys, and
    // there is nothing to restore later.
    if (!menu) return;
    frame_ = frame->GetSafeHwnd();
    saved_menu_ = ::GetMenu(frame_);
    saved_accel_ = frame->m_hAccelTable;
    ::SetMenu(frame_, menu);
    ::DrawMenuBar(frame_);
    frame->m_hAccelTable = ::LoadAccelerators(res, MAKEINTRESOURCE(tmpl->m_nIDContainerResource));
  }
  void RestoreFrameMenu() {
    if (!frame_) return;
    const HWND frame = frame_;
    // Cleared before any other work, so a repeated call returns at once and the next activation
    // can swap again.
    frame_ = HWND{};
    // The frame may have been destroyed while the object was active, and then there is no menu to
    // put back.
    if (!::IsWindow(frame)) return;
    const HMENU shown = ::GetMenu(frame);
    ::SetMenu(frame, saved_menu_);
    ::DrawMenuBar(frame);
    // SetMenu does not destroy the menu it replaces, so the loaded container menu has to be
    // destroyed here. The comparison protects the frame's own menu if that is the one showing.
    if (shown && shown != saved_menu_) ::DestroyMenu(shown);
    // The frame is looked up again by its handle, so no CFrameWnd pointer is kept across the
    // activation.
    if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(frame))) f->m_hAccelTable = saved_accel_;
  }

  COleClientItem* item_;
  ULONG refs_ = 0;
  HWND frame_;
  HMENU saved_menu_;
  HACCEL saved_accel_;
};

COleClientItem::COleClientItem(COleDocument* container) : m_pSite(new Site(this)) {
  if (container) container->AddItem(this);
}

COleClientItem::~COleClientItem() {
  // The object must let go of the site before the site is deleted. Calls made from here reach this
  // class's OnChange and hooks, not a derived class's overrides, because the derived part is
  // already gone.
  Release();
  delete m_pSite;
}

IOleClientSite* COleClientItem::GetClientSite() { return m_pSite; }

BOOL COleClientItem::CreateNewItem(REFCLSID clsid, OLERENDER render, WORD, FORMATETC*) {
  // The old object goes first, so a refused render mode or a failed creation leaves the item
  // empty, not holding its previous object.
  Release();
  if (render != OLERENDER_DRAW && render != OLERENDER_NONE) return FALSE;
  IOleObject* obj = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&obj))))
    return FALSE;
  m_lpObject = obj;
  m_lpObject->SetClientSite(m_pSite);
  m_lpObject->Advise(m_pSite, &m_dwAdvise);
  if (auto view = win::QueryAs<IViewObject>(m_lpObject, IID_IViewObject))
    view->SetAdvise(m_nDrawAspect, 0, m_pSite);
  // Assigned directly, so creating an object sends no OLE_CHANGED_STATE.
  m_nItemState = loadedState;
  return TRUE;
}

void COleClientItem::Release(DWORD close) {
  if (!m_lpObject) return;
  // Closing comes first, while site and advises are still connected, so that the object's last
  // notices reach the item. Afterwards the links are cut one by one.
  Close(close);
  if (auto view = win::QueryAs<IViewObject>(m_lpObject, IID_IViewObject)) view->SetAdvise(0, 0, nullptr);
  if (m_dwAdvise) m_lpObject->Unadvise(m_dwAdvise);
  m_dwAdvise = 0;
  m_lpObject->SetClientSite(nullptr);
  IOleObject* obj = m_lpObject;
  // The member is cleared before the reference is dropped, so a call back into the item during the
  // final release finds no object to use.
  m_lpObject = nullptr;
  obj->Release();
  m_nItemState = emptyState;
  m_pView = nullptr;
}

void COleClientItem::Delete(BOOL auto_delete) {
  Release();
  if (m_pDocument) m_pDocument->RemoveItem(this);
  // This must stay the last statement. With auto_delete the item has to come from new, and the
  // caller may not touch it afterwards.
  if (auto_delete) delete this;
}

BOOL COleClientItem::Draw(CDC* dc, const RECT* bounds, DWORD aspect) {
  if (!m_lpObject || !dc || !bounds) return FALSE;
  auto view = win::QueryAs<IViewObject>(m_lpObject, IID_IViewObject);
  if (!view) return FALSE;
  if (aspect == static_cast<DWORD>(-1)) aspect = m_nDrawAspect;
  return SUCCEEDED(view->Draw(aspect, -1, nullptr, nullptr, dc->m_hAttribDC, dc->m_hDC, bounds, nullptr, nullptr, 0));
}

BOOL COleClientItem::DoVerb(LONG verb, CView* view, MSG* msg) {
  if (!m_lpObject) return FALSE;
  // Set before the call because the object can ask the site for its window, or whether it may
  // activate, while the verb is still running.
  m_pView = view;
  CRect pos;
  OnGetItemPosition(pos);
  const HRESULT hr =
      m_lpObject->DoVerb(verb, msg, m_pSite, -1, view ? view->GetSafeHwnd() : HWND{}, &pos);
  return SUCCEEDED(hr);
}

void COleClientItem::Close(DWORD save_option) {
  if (!m_lpObject || m_nItemState == emptyState) return;
  m_lpObject->Close(save_option);
  // Covers an object that closes without telling the site. If OnClose already ran, the state is
  // loadedState and nothing is sent twice.
  if (m_nItemState != loadedState) SetState(loadedState);
}

BOOL COleClientItem::GetExtent(SIZE* out, DWORD aspect) {
  if (!m_lpObject || !out) return FALSE;
  if (aspect == static_cast<DWORD>(-1)) aspect = m_nDrawAspect;
  // A local receives the size, so the caller's value stays untouched when the object reports
  // failure.
  SIZE s{};
  if (FAILED(m_lpObject->GetExtent(aspect, &s))) return FALSE;
  *out = s;
  return TRUE;
}

BOOL COleClientItem::SetExtent(const CSize& size, DWORD aspect) {
  return m_lpObject && SUCCEEDED(m_lpObject->SetExtent(aspect, &size));
}

void COleClientItem::SetItemRects(const RECT* pos, const RECT* clip) {
  // Only an object active in place has a position to update, and in other states the call does
  // nothing.
  if (!m_lpObject || !IsInPlaceActive()) return;
  CRect here;
  if (!pos) {
    OnGetItemPosition(here);
    pos = &here;
  }
  // Without a clip rectangle the position serves as its own clip, so the whole object may show.
  if (auto ip = win::QueryAs<IOleInPlaceObject>(m_lpObject, IID_IOleInPlaceObject))
    ip->SetObjectRects(pos, clip ? clip : pos);
}

DWORD COleClientItem::GetMiscStatus() const {
  DWORD status = 0;
  if (m_lpObject && FAILED(m_lpObject->GetMiscStatus(m_nDrawAspect, &status))) status = 0;
  return status;
}

void COleClientItem::SetDrawAspect(DWORD aspect) {
  if (aspect == m_nDrawAspect) return;
  m_nDrawAspect = aspect;
  // Without an object only the aspect is stored, and CreateNewItem uses it when it sets up the
  // view advise.
  if (m_lpObject)
    if (auto view = win::QueryAs<IViewObject>(m_lpObject, IID_IViewObject)) view->SetAdvise(aspect, 0, m_pSite);
  OnChange(OLE_CHANGED_ASPECT, aspect);
}

void COleClientItem::OnChange(OLE_NOTIFICATION, DWORD) {}

void COleClientItem::OnGetItemPosition(CRect& pos) { pos.SetRectEmpty(); }

BOOL COleClientItem::OnChangeItemPosition(const CRect& pos) {
  SetItemRects(&pos);
  return TRUE;
}

void COleClientItem::SetState(UINT state) {
  // Repeating the current state is silent, so callers need not check first. The new state is
  // stored before OnChange, so a handler that asks for it sees the new value.
  if (m_nItemState == state) return;
  m_nItemState = state;
  OnChange(OLE_CHANGED_STATE, state);
}
