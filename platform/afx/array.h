// The class library's arrays: CArray and the typed arrays of pointers,
// objects, texts and numbers (CObArray, CPtrArray, CStringArray,
// CByteArray, CWordArray, CDWordArray, CUIntArray).
//
// An array is indexed from 0 and grows on SetSize, SetAtGrow, Add and
// InsertAt; new elements are zero (null pointers, empty texts). An index
// outside the array (for GetAt, SetAt, ElementAt, operator[], RemoveAt,
// a negative one for InsertAt or SetAtGrow) stops the program with a
// message (AfxCollectionFault); memory that cannot be had throws
// CMemoryException. An object array holds pointers and never deletes what
// they point to. An element passed in by reference may be one of the
// array's own: it is copied before the array moves.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/afx/coll.h"
#include "platform/afx/cstring.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;

  int GetSize() const { return static_cast<int>(data_.size()); }
  int GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return data_.empty(); }
  int GetUpperBound() const { return GetSize() - 1; }

  // New elements are zero; a smaller size drops the elements past it.
  // grow_by >= 0 sets how many elements the array reserves at a time
  // (0: a step chosen from the size).
  void SetSize(int new_size, int grow_by = -1) {
    if (new_size < 0) AfxCollectionFault(ClassName(), "SetSize", new_size, GetSize());
    if (grow_by >= 0) grow_by_ = grow_by;
    Resize(static_cast<std::size_t>(new_size));
  }
  void FreeExtra() { data_.shrink_to_fit(); }
  void RemoveAll() { data_.clear(); }

  TYPE GetAt(int index) const { return data_[Checked(index, "GetAt")]; }
  void SetAt(int index, ARG_TYPE element) { data_[Checked(index, "SetAt")] = element; }
  TYPE& ElementAt(int index) { return data_[Checked(index, "ElementAt")]; }
  const TYPE& ElementAt(int index) const { return data_[Checked(index, "ElementAt")]; }
  TYPE operator[](int index) const { return GetAt(index); }
  TYPE& operator[](int index) { return ElementAt(index); }
  // The elements in order (null for an empty array); valid until it grows.
  const TYPE* GetData() const { return data_.empty() ? nullptr : data_.data(); }
  TYPE* GetData() { return data_.empty() ? nullptr : data_.data(); }

  // Sets the element, first growing the array to hold it.
  void SetAtGrow(int index, ARG_TYPE element) {
    if (index < 0) AfxCollectionFault(ClassName(), "SetAtGrow", index, GetSize());
    TYPE value(element);
    if (index >= GetSize()) Resize(static_cast<std::size_t>(index) + 1);
    data_[static_cast<std::size_t>(index)] = std::move(value);
  }
  // Answers the new element's index.
  int Add(ARG_TYPE element) {
    int index = GetSize();
    SetAtGrow(index, element);
    return index;
  }
  // Adds the other array's elements; answers the index of the first.
  int Append(const CArray& other) {
    int first = GetSize();
    std::vector<TYPE> copy(other.data_);
    Resize(data_.size() + copy.size());
    std::copy(copy.begin(), copy.end(), data_.begin() + first);
    return first;
  }
  void Copy(const CArray& other) {
    if (&other == this) return;
    std::vector<TYPE> copy;
    afx_detail::Grow([&] { copy = other.data_; });
    data_.swap(copy);
  }

  // count copies of the element at index, the elements from there on moving
  // up; an index past the end first grows the array to it.
  void InsertAt(int index, ARG_TYPE element, int count = 1) {
    if (index < 0 || count < 0) AfxCollectionFault(ClassName(), "InsertAt", index < 0 ? index : count, GetSize());
    if (count == 0) return;
    TYPE value(element);
    if (index > GetSize()) Resize(static_cast<std::size_t>(index));
    afx_detail::Grow([&] {
      Reserve(data_.size() + static_cast<std::size_t>(count));
      data_.insert(data_.begin() + index, static_cast<std::size_t>(count), value);
    });
  }
  // The other array's elements at index (the same rules as above).
  void InsertAt(int index, const CArray* other) {
    if (index < 0 || !other) AfxCollectionFault(ClassName(), "InsertAt", index, GetSize());
    if (other->data_.empty()) return;
    std::vector<TYPE> copy(other->data_);
    if (index > GetSize()) Resize(static_cast<std::size_t>(index));
    afx_detail::Grow([&] {
      Reserve(data_.size() + copy.size());
      data_.insert(data_.begin() + index, copy.begin(), copy.end());
    });
  }
  // Takes out count elements from index; the ones after them move down.
  void RemoveAt(int index, int count = 1) {
    if (index < 0 || count < 0 || index > GetSize() - count)
      AfxCollectionFault(ClassName(), "RemoveAt", index, GetSize());
    data_.erase(data_.begin() + index, data_.begin() + index + count);
  }

 protected:
  const char* ClassName() const { return GetRuntimeClass()->m_lpszClassName; }

 private:
  std::size_t Checked(int index, const char* call) const {
    if (index < 0 || index >= GetSize()) AfxCollectionFault(ClassName(), call, index, GetSize());
    return static_cast<std::size_t>(index);
  }
  // Reserves in steps of grow_by_ (or of an eighth of the size, 4 to 1024).
  void Reserve(std::size_t need) {
    if (need <= data_.capacity()) return;
    std::size_t step = grow_by_ > 0 ? static_cast<std::size_t>(grow_by_)
                                    : std::clamp<std::size_t>(data_.size() / 8, 4, 1024);
    data_.reserve(std::max(need, data_.size() + step));
  }
  void Resize(std::size_t n) {
    afx_detail::Grow([&] {
      Reserve(n);
      data_.resize(n, TYPE{});
    });
  }

  std::vector<TYPE> data_;
  int grow_by_ = 0;
};

class CObArray : public CArray<CObject*, CObject*> {
  DECLARE_DYNAMIC(CObArray)
};

class CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNAMIC(CPtrArray)
};

class CStringArray : public CArray<CString, const CString&> {
  DECLARE_DYNAMIC(CStringArray)
};

class CByteArray : public CArray<BYTE, BYTE> {
  DECLARE_DYNAMIC(CByteArray)
};

class CWordArray : public CArray<WORD, WORD> {
  DECLARE_DYNAMIC(CWordArray)
};

class CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_DYNAMIC(CDWordArray)
};

class CUIntArray : public CArray<UINT, UINT> {
  DECLARE_DYNAMIC(CUIntArray)
};
