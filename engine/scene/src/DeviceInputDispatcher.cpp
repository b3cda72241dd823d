#include "core/DeviceInputDispatcher.h"

#include <algorithm>

namespace lumen {

void DeviceInputDispatcher::addDelegate(DeviceInputDelegate* delegate) {
  if (!delegate || isRegistered(delegate)) return;
  delegates_.push_back({delegate, RefPtr<Ref>(dynamic_cast<Ref*>(delegate))});
}

void DeviceInputDispatcher::removeDelegate(DeviceInputDelegate* delegate) {
  auto it = std::find_if(delegates_.begin(), delegates_.end(),
                         [delegate](const Entry& e) { return e.delegate == delegate; });
  if (it == delegates_.end()) return;
  // Keep the object alive until the entry is gone from the list.
  Entry removed = std::move(*it);
  delegates_.erase(it);
}

void DeviceInputDispatcher::removeAllDelegates() {
  std::vector<Entry> old;
  old.swap(delegates_);
}

bool DeviceInputDispatcher::isRegistered(const DeviceInputDelegate* delegate) const {
  return std::any_of(delegates_.begin(), delegates_.end(),
                     [delegate](const Entry& e) { return e.delegate == delegate; });
}

template <class F>
void DeviceInputDispatcher::deliver(F&& call) {
  // The snapshot holds every receiver until the delivery ends.
  std::vector<Entry> receivers = delegates_;
  for (const Entry& e : receivers) call(*e.delegate);
}

void DeviceInputDispatcher::dispatchPointerMoved(Vec2 location) {
  deliver([location](DeviceInputDelegate& d) { d.pointerMoved(location); });
}

void DeviceInputDispatcher::dispatchSecondaryButton(bool pressed, Vec2 location) {
  deliver([pressed, location](DeviceInputDelegate& d) { d.secondaryButton(pressed, location); });
}

void DeviceInputDispatcher::dispatchKey(KeyCode key, bool pressed) {
  deliver([key, pressed](DeviceInputDelegate& d) { d.keyChanged(key, pressed); });
}

void DeviceInputDispatcher::dispatchZoom(float factor, Vec2 location) {
  deliver([factor, location](DeviceInputDelegate& d) { d.zoomGesture(factor, location); });
}

}  // namespace lumen
