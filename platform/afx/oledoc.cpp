// The container document and its items' list (oledoc.h).
#include "platform/afx/oledoc.h"

#include "platform/afx/olecli.h"
#include "platform/afx/view.h"

// Links a document and its items both ways. AddItem and RemoveItem change the list and the item's
// m_pDocument together, and both destructors go through RemoveItem. The walks over client items
// pass over other kinds; closing and the in-place lookup use them.
IMPLEMENT_DYNAMIC(CDocItem, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDocument, CDocument)

CDocItem::~CDocItem() {
  if (m_pDocument) m_pDocument->RemoveItem(this);
}

COleDocument::~COleDocument() {
  // The item is taken out before the delete, so its destructor finds m_pDocument null and leaves
  // the list alone.
  while (!m_docItemList.IsEmpty()) {
    auto* item = static_cast<CDocItem*>(m_docItemList.GetHead());
    RemoveItem(item);
    delete item;
  }
}

void COleDocument::AddItem(CDocItem* item) {
  if (!item || item->m_pDocument == this) return;
  if (item->m_pDocument) item->m_pDocument->RemoveItem(item);
  m_docItemList.AddTail(item);
  item->m_pDocument = this;
}

void COleDocument::RemoveItem(CDocItem* item) {
  if (!item || item->m_pDocument != this) return;
  if (POSITION pos = m_docItemList.Find(item)) m_docItemList.RemoveAt(pos);
  item->m_pDocument = nullptr;
}

COleClientItem* COleDocument::GetNextClientItem(POSITION& pos) const {
  while (pos) {
    CDocItem* item = GetNextItem(pos);
    if (auto* client = dynamic_cast<COleClientItem*>(item)) return client;
  }
  return nullptr;
}

COleClientItem* COleDocument::GetInPlaceActiveItem(CWnd* view) const {
  POSITION pos = GetStartPosition();
  while (COleClientItem* item = GetNextClientItem(pos))
    if (item->IsInPlaceActive() && (!view || static_cast<CWnd*>(item->GetActiveView()) == view)) return item;
  return nullptr;
}

void COleDocument::OnCloseDocument() {
  // GetNextClientItem has moved pos past the item by the time Close runs on it.
  POSITION pos = GetStartPosition();
  while (COleClientItem* item = GetNextClientItem(pos)) item->Close();
  CDocument::OnCloseDocument();
}
