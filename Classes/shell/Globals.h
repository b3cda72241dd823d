#pragma once
// Process-wide game state through which screens hand their choices to one another.
//
// All of it is used on the engine thread. ScalePixels and IsScaleWithAnimation carry the host's view
// squeeze and are atomic so that a read from any thread is safe; the host's callback itself is
// handed over to the engine thread (deliverHostCallback in demoClass.h).

#include <atomic>
#include <memory>

#include "base/Geometry.h"
#include "base/Ref.h"
#include "scene/Node.h"

class HUDLayer;
class VEScrollView;

// A non-owning reference to a node that reads null once the node has been destroyed.
//
// The node is watched through a small token stored as its user object: the node releases the token
// when it is destroyed, and the token marks every reference to it dead. A node that already carries
// another user object cannot be watched; the reference then stays null (logged), never dangling.
// Giving a watched node another user object later ends the watch the same way.
class NodeLifetimeToken : public lumen::Ref {
 public:
  ~NodeLifetimeToken() override;
  // Shared with every reference to the node; false once the node is gone.
  const std::shared_ptr<bool>& aliveFlag() const { return alive_; }
  // The node's token, attached on first use; null when the user-object slot is taken.
  static NodeLifetimeToken* attachTo(lumen::Node* node);

 private:
  NodeLifetimeToken() = default;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <class T>
class WeakNodeRef {
 public:
  WeakNodeRef() = default;
  WeakNodeRef(std::nullptr_t) {}

  WeakNodeRef& operator=(T* node) {
    reset(node);
    return *this;
  }
  WeakNodeRef& operator=(std::nullptr_t) {
    clear();
    return *this;
  }

  void clear() {
    node_ = nullptr;
    alive_.reset();
  }
  void reset(T* node) {
    clear();
    if (!node) return;
    if (NodeLifetimeToken* token = NodeLifetimeToken::attachTo(static_cast<lumen::Node*>(node))) {
      node_ = node;
      alive_ = token->aliveFlag();
    }
  }

  T* get() const { return alive_ && *alive_ ? node_ : nullptr; }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  T* node_ = nullptr;
  std::shared_ptr<bool> alive_;
};

// Choices carried from screen to screen.
extern int currentBunch;  // the case being played, 1-based
extern int currentLevel;  // the level within the case, 1 to 5; also the play mode
extern int ObjectToFind;  // objects the current level asks for
extern int Which_Page;    // page indicator of the case screen

// Switches.
extern int Sound_Music;   // background music on (1) or off (0)
extern int Sound_Effect;  // effect sounds on (1) or off (0)
extern int LanguageID;    // current language, index into every localized text array
extern bool stopTimer;    // while true the HUD clock does not count down
extern bool isIphone5;    // narrow-screen layout adjustments
extern bool isIphone;     // never set; layouts that test it never apply
extern bool isMainScreen;
extern bool isLanguageByDevice;

// View squeeze requested by the host: vertical scale in percent (negative: anchored at the bottom)
// and whether a new value waits to be applied.
extern std::atomic<float> ScalePixels;
extern std::atomic<bool> IsScaleWithAnimation;

// The heads-up display of each play-area class; null until one is built and again once it is gone.
extern WeakNodeRef<HUDLayer> HUDLayerr;
extern WeakNodeRef<HUDLayer> HUDLayerrGrid;
extern WeakNodeRef<HUDLayer> HUDLayerr_Name;
extern WeakNodeRef<HUDLayer> HUDLayerr_Number;
extern WeakNodeRef<HUDLayer> HUDLayerr_Single;

// Widget state.
extern bool isMultiLanguagePopupOpen;         // the language picker is open
extern int check_touch_main;                  // picker -> main screen hand-over: 1 chosen, 2 handled
extern WeakNodeRef<VEScrollView> scrollview;  // the language picker's scroll view
extern lumen::Size s;                         // window size recorded by the paged scroll layer
extern lumen::Point diff;                     // drag offsets of the grid spotlight
extern lumen::Point movediff;

// Puts every global back to its value at program start (tests run several launches in one process).
void resetGlobals();
