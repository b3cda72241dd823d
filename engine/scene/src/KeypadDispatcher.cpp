#include "core/KeypadDispatcher.h"

#include <algorithm>

namespace lumen {

void KeypadDispatcher::addDelegate(KeypadDelegate* delegate) {
  if (!delegate || isRegistered(delegate)) return;
  delegates_.push_back({delegate, RefPtr<Ref>(dynamic_cast<Ref*>(delegate))});
}

void KeypadDispatcher::removeDelegate(KeypadDelegate* delegate) {
  auto it = std::find_if(delegates_.begin(), delegates_.end(),
                         [delegate](const Entry& e) { return e.delegate == delegate; });
  if (it == delegates_.end()) return;
  // Keep the object alive until the entry is gone from the list.
  Entry removed = std::move(*it);
  delegates_.erase(it);
}

void KeypadDispatcher::removeAllDelegates() {
  std::vector<Entry> old;
  old.swap(delegates_);
}

bool KeypadDispatcher::isRegistered(const KeypadDelegate* delegate) const {
  return std::any_of(delegates_.begin(), delegates_.end(),
                     [delegate](const Entry& e) { return e.delegate == delegate; });
}

void KeypadDispatcher::dispatchBackClicked() {
  // The snapshot holds every receiver until the delivery ends.
  std::vector<Entry> receivers = snapshot();
  for (const Entry& e : receivers) e.delegate->keyBackClicked();
}

void KeypadDispatcher::dispatchMenuClicked() {
  std::vector<Entry> receivers = snapshot();
  for (const Entry& e : receivers) e.delegate->keyMenuClicked();
}

}  // namespace lumen
