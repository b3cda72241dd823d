#pragma once
// The handlers a dispatcher delivers to, in the order of registration. A registration holds a
// reference to the handler when it is a Ref. A delivery works on a snapshot that keeps each
// receiver alive until it ends: a handler removed during it is still called, one added during it
// waits for the next delivery.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/Ref.h"

namespace lumen {

template <class Delegate>
class DelegateList {
 public:
  // Adding a handler that is already registered changes nothing.
  void add(Delegate* delegate) {
    if (!delegate || contains(delegate)) return;
    entries_.push_back({delegate, RefPtr<Ref>(dynamic_cast<Ref*>(delegate))});
  }
  void remove(Delegate* delegate) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [delegate](const Entry& e) { return e.delegate == delegate; });
    if (it == entries_.end()) return;
    // Keep the object alive until the entry is gone from the list.
    Entry removed = std::move(*it);
    entries_.erase(it);
  }
  void clear() {
    std::vector<Entry> old;
    old.swap(entries_);
  }
  bool contains(const Delegate* delegate) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [delegate](const Entry& e) { return e.delegate == delegate; });
  }
  size_t size() const { return entries_.size(); }
  // Calls `call(handler)` for every handler registered when the delivery starts.
  template <class F>
  void deliver(F&& call) const {
    const std::vector<Entry> receivers = entries_;
    for (const Entry& e : receivers) call(*e.delegate);
  }

 private:
  struct Entry {
    Delegate* delegate;
    RefPtr<Ref> holder;
  };
  std::vector<Entry> entries_;
};

}  // namespace lumen
