#pragma once
// The single-object play area (level 5 of every case): the classic level's fifteen objects asked
// for one at a time. The panel holds one client carrying the one object wanted now; only that
// object can be found, and the next client slides in when it is. Powers 2 and 3 are not offered,
// the scene shows the case figure, and there is no foreground overlay, tour or help card.

#include "ObjectHuntPlayarea.h"

namespace lumen {
class Scene;
}  // namespace lumen

class SingleObjectPlayarea : public ObjectHuntPlayarea {
 public:
  static lumen::Scene* scene();
  static SingleObjectPlayarea* create();

  void update(float dt) override;

 protected:
  SingleObjectPlayarea();
  bool init();

  // The pause button reacts as the finger comes down.
  void touchStarted() override;
  // Powers, then the find; the pause button has reacted when the touch began.
  void handleTouchEnded() override;

  bool isPowerOffered(int id) const override { return id == 1 || (id >= 4 && id <= 6); }
  void usePower(int id) override;

 private:
  // The objects power 5 serves: the first four still to be found among the level's objects, in the
  // order they are asked for.
  std::vector<int> superNovaObjects() const;
};
