/*
 * Passes back and menu key clicks on to the keypad delegates through their list's deliver call.
 */
#include "core/KeypadDispatcher.h"

namespace lumen {

void KeypadDispatcher::dispatchBackClicked() {
  delegates_.deliver([](KeypadDelegate& d) { d.keyBackClicked(); });
}

void KeypadDispatcher::dispatchMenuClicked() {
  delegates_.deliver([](KeypadDelegate& d) { d.keyMenuClicked(); });
}

}  // namespace lumen
