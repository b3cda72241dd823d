#include "SingleObjectPlayarea.h"

#include <algorithm>
#include <cstdio>

#include "Customer.h"
#include "HUDLayer.h"
#include "NodeFactory.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "core/Touch.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::Node;
using lumen::Vec2;

namespace {

constexpr Vec2 kPanelPoint{120, 455};
// Where a new client waits before it enters the panel.
constexpr Vec2 kParkedClient{5000, -45212};
constexpr int kClientZ = 15;
constexpr int kClientTagOffset = 100;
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

bool SingleObjectPlayarea::init() {
  reportScreenView("Quillbrook_SingleObjectPlayarea");

  beginLevel(HUDLayerr_Single, "single-object");
  panelPoint = NodeFactory::point(kPanelPoint.x, kPanelPoint.y);
  createBackground();
  placeHiddenObjects();
  createCaseFigure();
  createPowerBar();
  if (askCount > 0) AddObjectToPanel(objectOrder[0], 1, false);
  createAmbientAnimations();

  scheduleUpdate();
  startViewSqueeze();
  scheduleKeypadEnable();
  return true;
}

void SingleObjectPlayarea::AddObjectToPanel(int object, int /*slot*/, bool animate) {
  const int k = nextEntry;
  ++nextEntry;
  Customer* client = Customer::create();
  if (!client) {
    LUMEN_ERROR("no client could be made for object %d; it cannot be asked for", object);
    return;
  }
  if (k >= 1 && k <= kObjectsPerLevel) customers[static_cast<size_t>(k)] = client;
  client->setPosition(kParkedClient);
  NodeFactory::setStandardScale(client);
  client->setTag(object + kClientTagOffset);
  addChild(client, kClientZ);

  char name[96];
  std::snprintf(name, sizeof name, "View%d_Panel_Object_%d.png", currentBunch, object);
  if (lumen::Sprite* panelPicture = NodeFactory::sprite(name)) {
    panelPicture->setPosition(client->getContentSize().width / 1.35f, client->getContentSize().height / 1.7f);
    client->addChild(panelPicture);
  }

  if (!animate) {
    client->setPosition(panelPoint);
    return;
  }
  // Waits off the screen while the served client leaves, then slides in from the left.
  client->runAction(lumen::Sequence::create({
      lumen::DelayTime::create(0.8f),
      lumen::Place::create(panelPoint - Vec2(NodeFactory::point(300, 0).x, 0)),
      lumen::EaseBackOut::create(lumen::MoveTo::create(0.8f, panelPoint)),
  }));
}

void SingleObjectPlayarea::ResumeAllActionsAndScheduler() {
  PlayareaFrame::ResumeAllActionsAndScheduler();
}

void SingleObjectPlayarea::update(float dt) {
  if (hud()) {
    // The HUD leaves these two alone in this mode; they are never offered.
    for (int power : {2, 3})
      if (lumen::Sprite* button = hud()->powerButtons[static_cast<size_t>(power - 1)])
        button->setOpacity(kUnofferedOpacity);
  }
  MainPlayarea::update(dt);
}

// Touches --------------------------------------------------------------------------------------------

void SingleObjectPlayarea::touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event* event) {
  if (touches.empty() || hasModalPopup()) return;
  MainPlayarea::touchesBegan(touches, event);
  if (touchOnPauseButton()) openPausePopup();
}

void SingleObjectPlayarea::handleTouchEnded() {
  StartPowerEffect();
  // A power may have opened the shop; the rest of the touch then belongs to it.
  if (hasModalPopup()) return;
  if (isTap() && objectLayer()) findAt(objectLayer()->convertToNodeSpace(touchLocation()));
}

void SingleObjectPlayarea::findAt(Vec2 scenePoint) {
  // The walk stops at the first object without a client: only objects asked for so far can count,
  // and of those only the newest client stands idle in the panel.
  const int entries = std::min(static_cast<int>(objectOrder.size()), kObjectsPerLevel);
  for (int i = 0; i < entries; ++i) {
    const int n = objectOrder[static_cast<size_t>(i)];
    Node* hidden = hiddenObject(n);
    Customer* client = clientOf(n);
    if (!hidden || !client) return;
    if (isFound(n) || !hidden->getBoundingBox().containsPoint(scenePoint)) continue;
    if (client->getPositionX() <= 0 || client->numberOfRunningActions() > 0) continue;
    findObject(n, hidden, client);
    return;
  }
}

bool SingleObjectPlayarea::askForNext(int /*servedObject*/, Customer* /*client*/) {
  if (nextEntry > askCount) return false;
  AddObjectToPanel(objectOrder[static_cast<size_t>(nextEntry - 1)], 5, true);
  setTouchEnabled(false);
  return true;
}

void SingleObjectPlayarea::sendClientAway(Customer* client, float seconds) {
  const Vec2 to(client->getPositionX() - 300 * NodeFactory::scaleY(), client->getPositionY());
  client->runAction(lumen::EaseBackOut::create(lumen::MoveTo::create(seconds, to)));
}

void SingleObjectPlayarea::sendServedClientAway(Customer* client) {
  sendClientAway(client, findTimings().clientExitAfterFind);
}

// Powers ---------------------------------------------------------------------------------------------

int SingleObjectPlayarea::highlightTag(Vec2 point) const {
  return static_cast<int>(point.x) * 100;
}

void SingleObjectPlayarea::usePower(int id) {
  if (id != 5) {
    MainPlayarea::usePower(id);
    return;
  }
  NodeFactory::playEffect("Other button.mp3");
  if (openShopIfEmpty(5)) return;
  startPowerBar(5);
  recordSuperNovaObjects();
  powers().superNovaStepNumber = 1;
  powers().superNovaRunning = true;
  // One step now and three more, two seconds apart; the fourth step ends the sequence.
  SuperNova();
  schedule([this](float) { SuperNova(); }, "SingleSuperNova", 2.0f, kSuperNovaFinds - 2, 2.0f);
  gameConfig::AddPower(5, -1);
  setTouchEnabled(false);
}

void SingleObjectPlayarea::recordSuperNovaObjects() {
  powers().superNovaObjects.clear();
  auto& store = lumen::UserDefault::instance();
  const int entries = std::min(static_cast<int>(objectOrder.size()), askCount);
  for (int i = 0; i < entries && static_cast<int>(powers().superNovaObjects.size()) < kSuperNovaFinds; ++i) {
    const int n = objectOrder[static_cast<size_t>(i)];
    Node* hidden = hiddenObject(n);
    // An object found a moment ago is still fading out; it is not served again.
    if (!hidden || !hidden->isVisible() || isFound(n)) continue;
    powers().superNovaObjects.push_back(n);
    store.setIntegerForKey(StoreKey::superNova(static_cast<int>(powers().superNovaObjects.size())), n);
    store.flush();
  }
}
