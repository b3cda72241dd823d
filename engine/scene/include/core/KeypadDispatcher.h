#pragma once
// Delivers the Back (and Menu) key to every registered handler in the order in which they were
// registered. A delivery works on a snapshot: a handler removed during it is still called (and kept
// alive until the delivery ends); one added during it waits for the next key.

#include <cstddef>

#include "base/Ref.h"
#include "core/DelegateList.h"

namespace lumen {

class KeypadDelegate {
 public:
  virtual ~KeypadDelegate() = default;
  virtual void keyBackClicked() {}
  virtual void keyMenuClicked() {}
};

class KeypadDispatcher {
 public:
  // Adding a handler that is already registered changes nothing.
  void addDelegate(KeypadDelegate* delegate) { delegates_.add(delegate); }
  void removeDelegate(KeypadDelegate* delegate) { delegates_.remove(delegate); }
  void removeAllDelegates() { delegates_.clear(); }
  bool isRegistered(const KeypadDelegate* delegate) const { return delegates_.contains(delegate); }
  size_t count() const { return delegates_.size(); }

  void dispatchBackClicked();
  void dispatchMenuClicked();

 private:
  DelegateList<KeypadDelegate> delegates_;
};

}  // namespace lumen
