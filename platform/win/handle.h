// Tables that hand out 16-bit handle values.
//
// A freed value is not handed out again soon: the next value is taken after
// the last one given, wrapping at 0xFFFF and passing over values in use, so
// a stale handle kept by a careless caller stays invalid for as long as the
// table can manage. 0 is never given, nor any value below the table's first
// one (a table whose handles must not be mistaken for small numbers that
// share their place, such as a class brush's COLOR_* + 1). A full table
// gives 0.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/win/windef.h"

template <class H, class T>
class HandleTable {
 public:
  explicit HandleTable(WORD first = 1) : first_(first ? first : 1), next_(first_) {}

  // Stores the object and returns its new handle, or the null handle when all
  // 65535 values are in use.
  H Add(std::unique_ptr<T> obj) {
    if (map_.size() >= 0x10000u - first_) return H{};
    WORD v = next_;
    while (v < first_ || map_.count(v)) v = v == 0xFFFF ? first_ : static_cast<WORD>(v + 1);
    next_ = v == 0xFFFF ? first_ : static_cast<WORD>(v + 1);
    map_.emplace(v, std::move(obj));
    return H{v};
  }
  T* Get(H h) const {
    auto it = map_.find(h.raw());
    return it == map_.end() ? nullptr : it->second.get();
  }
  bool Contains(H h) const { return map_.count(h.raw()) != 0; }
  // Removes and returns the object; null when the handle was not valid.
  std::unique_ptr<T> Remove(H h) {
    auto it = map_.find(h.raw());
    if (it == map_.end()) return nullptr;
    auto obj = std::move(it->second);
    map_.erase(it);
    return obj;
  }
  std::size_t size() const { return map_.size(); }
  template <class F>
  void ForEach(F&& f) const {
    for (auto& [v, obj] : map_) f(H{v}, *obj);
  }

 private:
  std::unordered_map<WORD, std::unique_ptr<T>> map_;
  WORD first_;
  WORD next_;
};
