// The class library's maps: CMap and the typed maps from texts, words and
// pointers (CMapStringToPtr, CMapStringToOb, CMapStringToString,
// CMapWordToPtr, CMapWordToOb, CMapPtrToPtr, CMapPtrToWord).
//
// A hash table of a fixed number of buckets (17 unless InitHashTable sets
// another; it does not grow by itself). Text keys match exactly (case
// counts). GetStartPosition and GetNextAssoc visit every entry once, by
// bucket; taking out the entry just visited (RemoveKey of the key it
// handed out) while walking is safe. A stale position (its entry taken
// out) stops the program with a message (AfxCollectionFault). Memory that
// cannot be had throws CMemoryException. Maps of object pointers never
// delete what they point to.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/afx/coll.h"
#include "platform/afx/cstring.h"

namespace afx_detail {

// Hash of a key into a bucket, and key equality.
struct StringKeyTraits {
  static UINT Hash(const char* key) {
    UINT h = 0;
    for (const char* p = key ? key : ""; *p; ++p) h = (h << 5) + h + static_cast<BYTE>(*p);
    return h;
  }
  static bool Equal(const CString& stored, const char* key) { return stored == (key ? key : ""); }
};

template <class K>
struct ValueKeyTraits {
  static UINT Hash(K key) {
    if constexpr (std::is_pointer_v<K>) {
      return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(key) >> 4);
    } else {
      return static_cast<UINT>(key);
    }
  }
  static bool Equal(K stored, K key) { return stored == key; }
};

}  // namespace afx_detail

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE, class TRAITS = afx_detail::ValueKeyTraits<KEY>>
class CMap : public CObject {
  struct Node {
    Node* next = nullptr;  // the next in the bucket
    bool live = false;
    const void* owner = nullptr;
    UINT bucket = 0;
    KEY key{};
    VALUE value{};
    void reset() {
      key = KEY{};
      value = VALUE{};
    }
  };
  using Store = afx_detail::NodeStore<Node>;

 public:
  static constexpr UINT kDefaultHashTableSize = 17;

  CMap() = default;

  int GetCount() const { return count_; }
  int GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }
  UINT GetHashTableSize() const { return size_; }

  // Sets the number of buckets (0 is taken as 1); the entries already in
  // the map are spread over the new buckets.
  void InitHashTable(UINT size, BOOL alloc_now = TRUE) {
    (void)alloc_now;
    if (size == 0) size = 1;
    // The new buckets first: when they cannot be had the map stays as it was.
    std::vector<Node*> fresh;
    afx_detail::Grow([&] { fresh.assign(size, nullptr); });
    std::vector<Node*> old;
    old.swap(buckets_);
    buckets_.swap(fresh);
    size_ = size;
    for (UINT b = 0; b < old.size(); ++b) {
      for (Node* n = old[b]; n;) {
        Node* next = n->next;
        n->bucket = TRAITS::Hash(n->key) % size_;
        n->next = buckets_[n->bucket];
        buckets_[n->bucket] = n;
        n = next;
      }
    }
  }

  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    const Node* n = Find(key);
    if (!n) return FALSE;
    value = n->value;
    return TRUE;
  }
  // The value of the key, added as zero when the key is new.
  VALUE& operator[](ARG_KEY key) {
    if (Node* n = Find(key)) return n->value;
    if (buckets_.empty()) InitHashTable(size_);
    UINT b = TRAITS::Hash(key) % size_;
    Node* n = store_.New(this);
    n->bucket = b;
    n->key = KEY(key);
    n->next = buckets_[b];
    buckets_[b] = n;
    ++count_;
    return n->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE value) {
    VALUE copy(value);
    (*this)[key] = std::move(copy);
  }
  // FALSE when the key was not there.
  BOOL RemoveKey(ARG_KEY key) {
    if (buckets_.empty()) return FALSE;
    UINT b = TRAITS::Hash(key) % size_;
    for (Node** link = &buckets_[b]; *link; link = &(*link)->next) {
      Node* n = *link;
      if (TRAITS::Equal(n->key, key)) {
        *link = n->next;
        --count_;
        store_.Free(n);
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    for (Node*& head : buckets_) {
      while (head) {
        Node* n = head;
        head = n->next;
        store_.Free(n);
      }
    }
    count_ = 0;
  }

  // The first entry; null for an empty map.
  POSITION GetStartPosition() const { return afx_detail::ToPosition(FirstFrom(0)); }
  // The entry at pos; pos moves to the next entry (null after the last).
  void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
    Node* n = Store::Live(pos, this);
    if (!n) AfxCollectionFault(ClassName(), "GetNextAssoc", -1, count_);
    Node* next = n->next ? n->next : FirstFrom(n->bucket + 1);
    key = n->key;
    value = n->value;
    pos = afx_detail::ToPosition(next);
  }

 protected:
  const char* ClassName() const { return GetRuntimeClass()->m_lpszClassName; }

 private:
  Node* Find(ARG_KEY key) const {
    if (buckets_.empty()) return nullptr;
    for (Node* n = buckets_[TRAITS::Hash(key) % size_]; n; n = n->next)
      if (TRAITS::Equal(n->key, key)) return n;
    return nullptr;
  }
  Node* FirstFrom(UINT bucket) const {
    for (UINT b = bucket; b < buckets_.size(); ++b)
      if (buckets_[b]) return buckets_[b];
    return nullptr;
  }

  Store store_;
  std::vector<Node*> buckets_;  // empty until the first entry
  UINT size_ = kDefaultHashTableSize;
  int count_ = 0;
};

using AfxStringKey = afx_detail::StringKeyTraits;

class CMapStringToPtr : public CMap<CString, const char*, void*, void*, AfxStringKey> {
  DECLARE_DYNAMIC(CMapStringToPtr)
};

class CMapStringToOb : public CMap<CString, const char*, CObject*, CObject*, AfxStringKey> {
  DECLARE_DYNAMIC(CMapStringToOb)
};

class CMapStringToString : public CMap<CString, const char*, CString, const char*, AfxStringKey> {
  DECLARE_DYNAMIC(CMapStringToString)
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
  DECLARE_DYNAMIC(CMapWordToPtr)
};

class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
  DECLARE_DYNAMIC(CMapWordToOb)
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
  DECLARE_DYNAMIC(CMapPtrToPtr)
};

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
  DECLARE_DYNAMIC(CMapPtrToWord)
};
