#pragma once
// The classic play area (level 1 of every case): fifteen objects hidden in the painted scene, asked
// for in a random order through a find panel of four waiting clients, under the case's foreground
// overlay; the first play opens the tutorial.

#include "ObjectHuntPlayarea.h"

namespace lumen {
class Scene;
}

class MainPlayarea : public ObjectHuntPlayarea {
 public:
  static lumen::Scene* scene();
  static MainPlayarea* create();

  // The first-play tutorial, and the drag demonstration that closes it.
  void OpenHelpLayer();
  void HelpObjectLayerMovement();

  // Thaws, with the Back key back after a second, the clock running and touches on.
  void ResumeAllActionsAndScheduler() override;
  // The tutorial's last step: the drag demonstration.
  void finishTutorial() override { HelpObjectLayerMovement(); }

 protected:
  MainPlayarea();
  bool init();
};
