/*
 * Passes pointer, button, key and zoom events on to the registered delegates. Each method wraps
 * its event in a small function that delegates_.deliver() applies to delegates; the values are
 * captured by copy, so the function does not refer to the caller's arguments.
 */
#include "core/DeviceInputDispatcher.h"

namespace lumen {

void DeviceInputDispatcher::dispatchPointerMoved(Vec2 location) {
  delegates_.deliver([location](DeviceInputDelegate& d) { d.pointerMoved(location); });
}

void DeviceInputDispatcher::dispatchSecondaryButton(bool pressed, Vec2 location) {
  delegates_.deliver([pressed, location](DeviceInputDelegate& d) { d.secondaryButton(pressed, location); });
}

void DeviceInputDispatcher::dispatchKey(KeyCode key, bool pressed) {
  delegates_.deliver([key, pressed](DeviceInputDelegate& d) { d.keyChanged(key, pressed); });
}

void DeviceInputDispatcher::dispatchZoom(float factor, Vec2 location) {
  delegates_.deliver([factor, location](DeviceInputDelegate& d) { d.zoomGesture(factor, location); });
}

}  // namespace lumen
