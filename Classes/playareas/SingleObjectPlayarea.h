#pragma once
// The single-object play area (level 5 of every case): the classic level's fifteen objects asked
// for one at a time. The panel holds one client carrying the one object wanted now; only that
// object can be found, and the next client slides in when it is. Powers 2 and 3 are not offered,
// the scene shows the case figure, and there is no foreground overlay, tour or help card.

#include "MainPlayarea.h"

namespace lumen {
class Scene;
class Sprite;
}  // namespace lumen

class SingleObjectPlayarea : public MainPlayarea {
 public:
  static lumen::Scene* scene();
  static SingleObjectPlayarea* create();

  // Creates the next client, carrying `object`, at the one panel point; `slot` is not used.
  void AddObjectToPanel(int object, int slot, bool animate);

  // Only thaws: the Back key, touch handling and stopTimer are left as they are.
  void ResumeAllActionsAndScheduler() override;

  void update(float dt) override;
  void touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;

  // Where the one client of the panel stands.
  lumen::Vec2 panelPoint;

 protected:
  SingleObjectPlayarea() = default;
  bool init();

  bool continueShuffle(int pass, uint32_t r) const override { return pass < static_cast<int>(r % 30) + 1; }

  // Powers, then the find; the pause button reacts as the finger comes down instead.
  void handleTouchEnded() override;
  void findAt(lumen::Vec2 scenePoint) override;
  // The object's own actions run on while it fades; the timings are longer than the classic ones.
  FindTimings findTimings() const override {
    return {.stopObjectOnFind = false,
            .stopObjectOnServe = false,
            .touchPauseAfterFind = 1.2f,
            .clientExitAfterFind = 1.5f,
            .objectFadeOnServe = 0.8f};
  }
  // The next client enters at the one panel point while objects are left to ask for.
  bool askForNext(int servedObject, Customer* client) override;
  // The served client slides out to the left by 300 vertical design units.
  void sendClientAway(Customer* client, float seconds) override;
  // Leaves the way a tapped client does.
  void sendServedClientAway(Customer* client) override;

  bool isPowerOffered(int id) const override { return id == 1 || (id >= 4 && id <= 6); }
  void usePower(int id) override;
  int highlightTag(lumen::Vec2 point) const override;

 private:
  // Records the objects power 5 will serve: the first four still to be found among the level's
  // objects, in the order they are asked for.
  void recordSuperNovaObjects();
};
