// What the class library's collections share: POSITION, the fault report
// for a bad index or position, and the node store of lists and maps.
//
// The array, list and map classes (array.h, list.h, map.h) include this.
// A bad index or position is a programming fault: the class library checks
// it and stops the program with a message naming the class and the call,
// in every build, so that it can never read or write outside a collection.
// A node store keeps its nodes until the collection is destroyed and marks
// each free or in use, so a POSITION kept past a RemoveAt or a RemoveAll
// never reads freed memory: it is recognised as stale until its node holds
// a new element (then it is that element's position).
#pragma once

#include <cstdint>
#include <deque>
#include <new>
#include <stdexcept>

#include "platform/afx/except.h"
#include "platform/afx/object.h"

// A place in a list or map: opaque to callers; null is "no place".
struct AfxPosition;
using POSITION = AfxPosition*;

// Stops the program: `call` of an object of class `class_name` was given a
// bad index, count or position. Never returns.
[[noreturn]] void AfxCollectionFault(const char* class_name, const char* call, long index = -1, long size = -1);

namespace afx_detail {

// Runs a growing step, turning the C++ library's allocation failures into
// the class library's CMemoryException.
template <class F>
void Grow(F&& step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  } catch (const std::length_error&) {
    AfxThrowMemoryException();
  }
}

// Nodes of one list or map. Node has `bool live`, `const void* owner`,
// `Node* next` and a `reset()` that drops its data. Addresses are stable.
template <class Node>
class NodeStore {
 public:
  NodeStore() = default;
  NodeStore(const NodeStore&) = delete;
  NodeStore& operator=(const NodeStore&) = delete;

  Node* New(const void* owner) {
    Node* n = free_;
    if (n) {
      free_ = n->next;
    } else {
      Grow([&] { n = &nodes_.emplace_back(); });
    }
    n->live = true;
    n->owner = owner;
    n->next = nullptr;
    return n;
  }
  void Free(Node* n) {
    n->reset();
    n->live = false;
    n->next = free_;
    free_ = n;
  }
  // The node behind a position of this collection, or null when the
  // position is not a live node of `owner`.
  static Node* Live(POSITION pos, const void* owner) {
    if (!pos) return nullptr;
    Node* n = reinterpret_cast<Node*>(pos);
    return n->live && n->owner == owner ? n : nullptr;
  }

 private:
  std::deque<Node> nodes_;
  Node* free_ = nullptr;
};

template <class Node>
POSITION ToPosition(Node* n) {
  return reinterpret_cast<POSITION>(n);
}

}  // namespace afx_detail
