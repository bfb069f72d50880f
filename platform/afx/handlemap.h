// The handle maps of the class library's wrappers of platform handles:
// device contexts (CDC), GDI objects (CGdiObject and its kinds) and menus
// (CMenu).
//
// An object that owns or attached a handle is its permanent object;
// FromHandle answers it. For a handle without one, FromHandle makes a
// temporary object of the asked class that lives until DeleteTempMap (the
// application calls it when idle, as for windows); a temporary object
// lets go of its handle before it is deleted, so deleting it never
// destroys the handle. One map per family, keyed by the 16-bit handle
// value; a temporary is kept per class, so a pen's handle asked for as a
// CPen and as a CGdiObject gives two temporaries of the right classes.
// One thread only.
#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/afx/object.h"
#include "platform/win/windef.h"

namespace afx_detail {

// Base: the family's base class; Handle: its handle type, held in
// Base::*Member.
template <class Base, class Handle, Handle Base::*Member>
class HandleMap {
 public:
  Base* Permanent(Handle h) const {
    auto it = permanent_.find(h.raw());
    return it == permanent_.end() ? nullptr : it->second;
  }
  // FALSE for a null handle or one that already has a permanent object.
  bool Attach(Handle h, Base* obj) {
    if (!h || permanent_.count(h.raw())) return false;
    permanent_[h.raw()] = obj;
    obj->*Member = h;
    return true;
  }
  // Lets the object go of its handle (its map entry goes when it is the
  // object's own).
  Handle Detach(Base* obj) {
    Handle h = obj->*Member;
    auto it = permanent_.find(h.raw());
    if (it != permanent_.end() && it->second == obj) permanent_.erase(it);
    obj->*Member = Handle{};
    return h;
  }

  // The permanent object when it is a T, else the temporary T of the
  // handle (made now when there is none); null for a null handle.
  template <class T>
  T* FromHandle(Handle h) {
    if (!h) return nullptr;
    if (auto* p = dynamic_cast<T*>(Permanent(h))) return p;
    auto key = std::make_pair(std::type_index(typeid(T)), h.raw());
    auto it = temporary_.find(key);
    if (it != temporary_.end() && it->second->*Member == h) return static_cast<T*>(it->second);
    auto obj = std::make_unique<T>();
    T* p = obj.get();
    static_cast<Base*>(p)->*Member = h;
    owned_.push_back(std::move(obj));
    temporary_[key] = p;
    return p;
  }
  void DeleteTemp() {
    auto owned = std::move(owned_);
    owned_.clear();
    temporary_.clear();
    for (auto& p : owned) p.get()->*Member = Handle{};
  }

 private:
  std::unordered_map<WORD, Base*> permanent_;
  std::map<std::pair<std::type_index, WORD>, Base*> temporary_;
  std::vector<std::unique_ptr<Base>> owned_;
};

}  // namespace afx_detail
