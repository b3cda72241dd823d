#pragma once
// Input that only some devices have: the pointer of a desktop mouse (its position with or without
// a button held, and its secondary button) and keyboard keys. Touch screens send none of it, so
// nothing may depend on it; it is for optional aids. The primary mouse button stays touch 0.
//
// Delivery works like the Back key's: every registered handler in the order of registration, on
// a snapshot that keeps each receiver alive until the delivery ends (a handler removed during a
// delivery is still called; one added during it waits for the next event). A registration holds a
// reference to the handler when it is a Ref.

#include <cstddef>

#include "base/Geometry.h"
#include "base/Ref.h"
#include "core/DelegateList.h"

namespace lumen {

// Keys are named by their lower-case ASCII character (letters, digits, '+' and '-'): 'z' is the Z key.
using KeyCode = int;

class DeviceInputDelegate {
 public:
  virtual ~DeviceInputDelegate() = default;
  // The pointer is at `location` (design points, y up).
  virtual void pointerMoved(Vec2 location) {}
  // The secondary (right) button went down or up at `location`.
  virtual void secondaryButton(bool pressed, Vec2 location) {}
  // A key went down or up; held keys do not repeat.
  virtual void keyChanged(KeyCode key, bool pressed) {}
  // The wheel turned or a trackpad pinched over `location`: the view should zoom by `factor` about it
  // (above 1 zooms in). Platforms turn wheel steps and pinch gestures into one factor per event.
  virtual void zoomGesture(float factor, Vec2 location) {}
};

class DeviceInputDispatcher {
 public:
  // Adding a handler that is already registered changes nothing.
  void addDelegate(DeviceInputDelegate* delegate) { delegates_.add(delegate); }
  void removeDelegate(DeviceInputDelegate* delegate) { delegates_.remove(delegate); }
  void removeAllDelegates() { delegates_.clear(); }
  bool isRegistered(const DeviceInputDelegate* delegate) const { return delegates_.contains(delegate); }
  size_t count() const { return delegates_.size(); }

  void dispatchPointerMoved(Vec2 location);
  void dispatchSecondaryButton(bool pressed, Vec2 location);
  void dispatchKey(KeyCode key, bool pressed);
  void dispatchZoom(float factor, Vec2 location);

 private:
  DelegateList<DeviceInputDelegate> delegates_;
};

}  // namespace lumen
