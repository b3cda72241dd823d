#include "SingleObjectPlayarea.h"

#include <algorithm>

#include "HUDLayer.h"
#include "NodeFactory.h"
#include "gameConfig.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::Node;

namespace {

// Objects power 5 serves in one use.
constexpr int kSuperNovaFinds = 4;
// Power buttons 2 and 3 always look unavailable in this mode.
constexpr uint8_t kUnofferedOpacity = 150;

}  // namespace

lumen::Scene* SingleObjectPlayarea::scene() {
  return sceneWith(create());
}

SingleObjectPlayarea* SingleObjectPlayarea::create() {
  auto* playarea = new SingleObjectPlayarea();
  return NodeFactory::adoptBuilt(playarea, playarea->init());
}

// The object's own actions run on while it fades; the timings are longer than the classic ones, and
// a client served by the automatic find leaves the way a tapped one does.
SingleObjectPlayarea::SingleObjectPlayarea()
    : ObjectHuntPlayarea(Hunt{
          .levelName = "single-object",
          .panel = Panel::OneClient,
          .timings = {.stopObjectOnFind = false,
                      .stopObjectOnServe = false,
                      .touchPauseAfterFind = 1.2f,
                      .clientExitAfterFind = 1.5f,
                      .objectFadeOnServe = 0.8f},
          .shuffleSpread = 30,
          .shuffleExtra = 1,
          .servedClientWalk = 1.5f,
          .wholeXHighlightTags = true,
      }) {}

bool SingleObjectPlayarea::init() {
  reportScreenView("Quillbrook_SingleObjectPlayarea");

  beginLevel(HUDLayerr_Single);
  createBackground();
  placeHiddenObjects();
  createCaseFigure();
  createPowerBar();
  fillPanel();
  createAmbientAnimations();

  scheduleUpdate();
  startViewSqueeze();
  scheduleKeypadEnable();
  return true;
}

void SingleObjectPlayarea::update(float dt) {
  if (hud()) {
    // The HUD leaves these two alone in this mode; they are never offered.
    for (int power : {2, 3})
      if (lumen::Sprite* button = hud()->powerButtons[static_cast<size_t>(power - 1)])
        button->setOpacity(kUnofferedOpacity);
  }
  ObjectHuntPlayarea::update(dt);
}

// Touches --------------------------------------------------------------------------------------------

void SingleObjectPlayarea::touchStarted() {
  if (touchOnPauseButton()) openPausePopup();
}

void SingleObjectPlayarea::handleTouchEnded() {
  StartPowerEffect();
  // A power may have opened the shop; the rest of the touch then belongs to it.
  if (hasModalPopup()) return;
  if (isTap() && objectLayer()) findAt(objectLayer()->convertToNodeSpace(touchLocation()));
}

// Powers ---------------------------------------------------------------------------------------------

void SingleObjectPlayarea::usePower(int id) {
  if (id != 5) {
    ObjectHuntPlayarea::usePower(id);
    return;
  }
  NodeFactory::playEffect("Other button.mp3");
  if (openShopIfEmpty(5)) return;
  startPowerBar(5);
  // One step now and more, two seconds apart; the fourth step ends the sequence.
  runSuperNova(superNovaObjects(), "SingleSuperNova", kSuperNovaFinds - 2);
}

std::vector<int> SingleObjectPlayarea::superNovaObjects() const {
  std::vector<int> objects;
  const int entries = std::min(static_cast<int>(objectOrder().size()), levelObjectCount());
  for (int i = 0; i < entries && static_cast<int>(objects.size()) < kSuperNovaFinds; ++i) {
    const int n = objectOrder()[static_cast<size_t>(i)];
    Node* hidden = hiddenObject(n);
    // An object found a moment ago is still fading out; it is not served again.
    if (!hidden || !hidden->isVisible() || isFound(n)) continue;
    objects.push_back(n);
  }
  return objects;
}
