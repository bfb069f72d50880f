// The class library's lists: CList and the typed lists of object pointers,
// pointers and texts (CObList, CPtrList, CStringList).
//
// A doubly linked list walked by POSITION: GetHeadPosition, then GetNext
// hands out an element and moves the position on, null after the tail.
// Taking out the element just handed out (RemoveAt of the position it had)
// is the usual way to remove while walking, and is safe. The head or tail
// of an empty list, and a null or stale position (one whose element was
// taken out), stop the program with a message (AfxCollectionFault).
// Memory that cannot be had throws CMemoryException. Object lists never
// delete what their pointers point to.
#pragma once

#include "platform/afx/coll.h"
#include "platform/afx/cstring.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  struct Node {
    Node* next = nullptr;
    Node* prev = nullptr;
    bool live = false;
    const void* owner = nullptr;
    TYPE data{};
    void reset() {
      prev = nullptr;
      data = TYPE{};
    }
  };
  using Store = afx_detail::NodeStore<Node>;

 public:
  CList() = default;
  ~CList() override = default;

  int GetCount() const { return count_; }
  int GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }

  TYPE& GetHead() { return NonEmpty(head_, "GetHead")->data; }
  const TYPE& GetHead() const { return NonEmpty(head_, "GetHead")->data; }
  TYPE& GetTail() { return NonEmpty(tail_, "GetTail")->data; }
  const TYPE& GetTail() const { return NonEmpty(tail_, "GetTail")->data; }

  TYPE RemoveHead() {
    Node* n = NonEmpty(head_, "RemoveHead");
    TYPE value = n->data;
    Unlink(n);
    return value;
  }
  TYPE RemoveTail() {
    Node* n = NonEmpty(tail_, "RemoveTail");
    TYPE value = n->data;
    Unlink(n);
    return value;
  }

  POSITION AddHead(ARG_TYPE element) { return afx_detail::ToPosition(Link(element, nullptr, head_)); }
  POSITION AddTail(ARG_TYPE element) { return afx_detail::ToPosition(Link(element, tail_, nullptr)); }
  // The other list's elements, in their order, before the head / after the tail.
  void AddHead(const CList* other) {
    if (!other) AfxCollectionFault(ClassName(), "AddHead");
    CList copy;
    copy.AddTail(other);
    for (Node* n = copy.tail_; n; n = n->prev) AddHead(n->data);
  }
  void AddTail(const CList* other) {
    if (!other) AfxCollectionFault(ClassName(), "AddTail");
    if (other == this) {
      CList copy;
      copy.AddTail(other);
      AddTail(&copy);
      return;
    }
    for (Node* n = other->head_; n; n = n->next) AddTail(n->data);
  }
  void RemoveAll() {
    while (head_) Unlink(head_);
  }

  POSITION GetHeadPosition() const { return afx_detail::ToPosition(head_); }
  POSITION GetTailPosition() const { return afx_detail::ToPosition(tail_); }
  // The element at pos; pos moves to the next (null after the tail).
  TYPE& GetNext(POSITION& pos) {
    Node* n = At(pos, "GetNext");
    pos = afx_detail::ToPosition(n->next);
    return n->data;
  }
  const TYPE& GetNext(POSITION& pos) const {
    Node* n = At(pos, "GetNext");
    pos = afx_detail::ToPosition(n->next);
    return n->data;
  }
  TYPE& GetPrev(POSITION& pos) {
    Node* n = At(pos, "GetPrev");
    pos = afx_detail::ToPosition(n->prev);
    return n->data;
  }
  const TYPE& GetPrev(POSITION& pos) const {
    Node* n = At(pos, "GetPrev");
    pos = afx_detail::ToPosition(n->prev);
    return n->data;
  }
  TYPE& GetAt(POSITION pos) { return At(pos, "GetAt")->data; }
  const TYPE& GetAt(POSITION pos) const { return At(pos, "GetAt")->data; }
  void SetAt(POSITION pos, ARG_TYPE element) { At(pos, "SetAt")->data = element; }
  void RemoveAt(POSITION pos) { Unlink(At(pos, "RemoveAt")); }
  // A null position inserts at the head (Before) or the tail (After).
  POSITION InsertBefore(POSITION pos, ARG_TYPE element) {
    if (!pos) return AddHead(element);
    Node* at = At(pos, "InsertBefore");
    return afx_detail::ToPosition(Link(element, at->prev, at));
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE element) {
    if (!pos) return AddTail(element);
    Node* at = At(pos, "InsertAfter");
    return afx_detail::ToPosition(Link(element, at, at->next));
  }

  // The first element equal to value after start_after (null: from the
  // head); null when there is none.
  POSITION Find(ARG_TYPE value, POSITION start_after = nullptr) const {
    Node* n = start_after ? At(start_after, "Find")->next : head_;
    for (; n; n = n->next)
      if (n->data == value) return afx_detail::ToPosition(n);
    return nullptr;
  }
  // The position of the index-th element from the head; null when out of range.
  POSITION FindIndex(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    Node* n = head_;
    while (index-- > 0) n = n->next;
    return afx_detail::ToPosition(n);
  }

 protected:
  const char* ClassName() const { return GetRuntimeClass()->m_lpszClassName; }

 private:
  Node* NonEmpty(Node* n, const char* call) const {
    if (!n) AfxCollectionFault(ClassName(), call, -1, count_);
    return n;
  }
  Node* At(POSITION pos, const char* call) const {
    Node* n = Store::Live(pos, this);
    if (!n) AfxCollectionFault(ClassName(), call, -1, count_);
    return n;
  }
  Node* Link(ARG_TYPE element, Node* prev, Node* next) {
    TYPE value(element);  // element may live in a node of this list
    Node* n = store_.New(this);
    n->data = std::move(value);
    n->prev = prev;
    n->next = next;
    (prev ? prev->next : head_) = n;
    (next ? next->prev : tail_) = n;
    ++count_;
    return n;
  }
  void Unlink(Node* n) {
    (n->prev ? n->prev->next : head_) = n->next;
    (n->next ? n->next->prev : tail_) = n->prev;
    --count_;
    store_.Free(n);
  }

  Store store_;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};

class CObList : public CList<CObject*, CObject*> {
  DECLARE_DYNAMIC(CObList)
};

class CPtrList : public CList<void*, void*> {
  DECLARE_DYNAMIC(CPtrList)
};

class CStringList : public CList<CString, const CString&> {
  DECLARE_DYNAMIC(CStringList)
};
