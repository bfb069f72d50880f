// COleDocument and CDocItem: a document that holds embedded items.
//
// The document keeps its items (CDocItem, and its kind COleClientItem,
// olecli.h) in a list in the order they were added; an item made with the
// document joins it at once. When the document closes, every item is
// closed back to its loaded state first; items still in the document when
// it is destroyed are deleted with it. One thread only.
#pragma once

#include "platform/afx/doc.h"
#include "platform/afx/list.h"

class COleDocument;
class COleClientItem;
class CWnd;

class CDocItem : public CCmdTarget {
  DECLARE_DYNAMIC(CDocItem)

 public:
  ~CDocItem() override;
  COleDocument* GetDocument() const { return m_pDocument; }

 protected:
  CDocItem() = default;
  COleDocument* m_pDocument = nullptr;

  friend class COleDocument;
};

class COleDocument : public CDocument {
  DECLARE_DYNAMIC(COleDocument)

 public:
  COleDocument() = default;
  ~COleDocument() override;

  // Adds the item (it leaves the document it was in); the document is not
  // marked modified here.
  virtual void AddItem(CDocItem* item);
  virtual void RemoveItem(CDocItem* item);
  POSITION GetStartPosition() const { return m_docItemList.GetHeadPosition(); }
  CDocItem* GetNextItem(POSITION& pos) const { return static_cast<CDocItem*>(m_docItemList.GetNext(pos)); }
  // The next client item from pos on (other kinds of item are passed over),
  // null at the end.
  COleClientItem* GetNextClientItem(POSITION& pos) const;
  int ItemCount() const { return static_cast<int>(m_docItemList.GetCount()); }
  // The item active in place in the view, null when none.
  COleClientItem* GetInPlaceActiveItem(CWnd* view) const;

  // Closes every item, then the document's own close.
  void OnCloseDocument() override;

 protected:
  CPtrList m_docItemList;
};
