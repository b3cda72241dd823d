#include "MainPlayarea.h"

#include <algorithm>
#include <cstdio>

#include "Customer.h"
#include "HUDLayer.h"
#include "HelpLayer.h"
#include "NodeFactory.h"
#include "OrlMultiLanguageString.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "base/Random.h"
#include "core/Director.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "scene/Label.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::Node;
using lumen::Vec2;

namespace {

// The find panel's slots, top to bottom.
constexpr Vec2 kSlotPoints[MainPlayarea::kPanelSlots] = {{113, 655}, {115, 555}, {115, 455}, {113, 355}};
// Where a new client waits before it enters the panel.
constexpr Vec2 kParkedClient{5000, -45212};
constexpr int kClientTagOffset = 100;
// A hidden object whose picture is missing still has a findable area of this size.
constexpr lumen::Size kObjectFallback(64, 64);

std::string picture(const char* pattern, int bunch, int object) {
  char name[96];
  std::snprintf(name, sizeof name, pattern, bunch, object);
  return name;
}

}  // namespace

lumen::Scene* MainPlayarea::scene() {
  return sceneWith(create());
}

MainPlayarea* MainPlayarea::create() {
  auto* playarea = new MainPlayarea();
  return NodeFactory::adoptBuilt(playarea, playarea->init());
}

void MainPlayarea::beginLevel(WeakNodeRef<HUDLayer>& hudGlobal, const char* levelName) {
  powers().superNovaStepNumber = 1;
  nextEntry = 1;
  resetFinds();
  objectCount = gameConfig::noOfObjectInBunch(currentBunch, GameType::SimpleHiddenObject);
  askCount = std::min(objectCount, kObjectsPerLevel);
  if (askCount < kObjectsPerLevel)
    LUMEN_ERROR("case %d lists %d hidden objects; its %s level asks for %d instead of %d", currentBunch,
                objectCount, levelName, askCount, kObjectsPerLevel);

  setKeypadEnabled(false);
  setTouchEnabled(true);
  ObjectToFind = askCount;

  createHud(hudGlobal);
  createRushOverlay();
  createObjectLayer();
  ShuffleObject();
}

void MainPlayarea::placePanelSlots() {
  for (int slot = 1; slot <= kPanelSlots; ++slot)
    panelSlots[slot] = NodeFactory::point(kSlotPoints[slot - 1].x, kSlotPoints[slot - 1].y);
}

bool MainPlayarea::init() {
  beginLevel(HUDLayerr, "classic");
  placePanelSlots();
  createBackground();
  placeHiddenObjects();

  char name[64];
  std::snprintf(name, sizeof name, "View%d_Upper_Object.png", currentBunch);
  upperObject = NodeFactory::placed(objectLayer(), name, 512, 384);
  if (upperObject) upperObject->setPosition(NodeFactory::windowCentre());

  createPowerBar();
  fillPanel();
  scheduleUpdate();

  auto& store = lumen::UserDefault::instance();
  if (!store.getBoolForKey(StoreKey::kHelpLayerFirstTime)) {
    scheduleOnce([this](float) { OpenHelpLayer(); }, 0.5f, "OpenHelpLayer");
    // Set when the tour is scheduled, so leaving during it does not bring it back.
    store.setBoolForKey(StoreKey::kHelpLayerFirstTime, true);
    store.flush();
  }

  startViewSqueeze();
  createAmbientAnimations();
  scheduleKeypadEnable();
  return true;
}

// The panel -----------------------------------------------------------------------------------------

void MainPlayarea::ShuffleObject() {
  objectOrder.clear();
  for (int n = 1; n <= objectCount; ++n) objectOrder.push_back(n);
  for (int pass = 1; continueShuffle(pass, lumen::Random::next()); ++pass) {
    for (int p = 1; p < objectCount; ++p)
      std::swap(objectOrder[p], objectOrder[lumen::Random::nextInt(0, p)]);
  }
}

void MainPlayarea::placeHiddenObjects() {
  hiddenObjects.clear();
  for (int i = 0; i < askCount; ++i) {
    const int n = objectOrder[i];
    lumen::Sprite* object =
        NodeFactory::spriteOrEmpty(picture("View%d_Hideen_Object_%d.png", currentBunch, n), kObjectFallback);
    object->setPosition(gameConfig::PositionOfObject(currentBunch, n, GameType::SimpleHiddenObject));
    NodeFactory::setStandardScale(object);
    object->setTag(n);
    objectLayer()->addChild(object);
    hiddenObjects.push_back(object);
  }
}

void MainPlayarea::fillPanel() {
  for (int slot = 1; slot <= kPanelSlots && nextEntry <= askCount; ++slot)
    AddObjectToPanel(objectOrder[nextEntry - 1], slot, false);
}

int MainPlayarea::getZorder(int slot) {
  switch (slot) {
    case 1:
      return 12;
    case 2:
      return 13;
    case 3:
      return 14;
    default:
      return 15;
  }
}

int MainPlayarea::PositionIndex(Vec2 point) const {
  for (int slot = 1; slot <= kPanelSlots; ++slot)
    if (panelSlots[slot].distance(point) == 0) return slot;
  return 0;
}

void MainPlayarea::AddObjectToPanel(int object, int slot, bool animate) {
  const int k = nextEntry;
  if (slot < 1 || slot > kPanelSlots) {
    LUMEN_WARN("panel slot %d does not exist; the client takes slot %d", slot, kPanelSlots);
    slot = kPanelSlots;
  }
  Customer* client = Customer::create();
  if (k >= 1 && k <= kObjectsPerLevel) customers[k] = client;
  client->setPosition(kParkedClient);
  NodeFactory::setStandardScale(client);
  client->setTag(object + kClientTagOffset);
  addChild(client, getZorder(slot));

  if (lumen::Sprite* panelPicture =
          NodeFactory::sprite(picture("View%d_Panel_Object_%d.png", currentBunch, object))) {
    panelPicture->setPosition(client->getContentSize().width / 1.35f, client->getContentSize().height / 1.7f);
    client->addChild(panelPicture);
  }

  const Vec2 target = panelSlots[slot];
  if (!animate) {
    client->setPosition(target);
  } else {
    // Waits off the screen, then slides in from the left edge.
    client->runAction(lumen::Sequence::create({
        lumen::DelayTime::create(0.8f),
        lumen::Place::create(target - Vec2(NodeFactory::point(350, 0).x, 0)),
        lumen::EaseBackOut::create(lumen::MoveTo::create(0.8f, target)),
    }));
  }
  slotOfObject[object] = slot;
  ++nextEntry;
}

void MainPlayarea::refillPanelAfter(int servedObject, Customer* client) {
  int slot = PositionIndex(client->getPosition());
  // A client caught before it reached its slot hands over the slot it was made for.
  if (slot == 0) slot = slotOfObject.count(servedObject) ? slotOfObject[servedObject] : kPanelSlots;
  AddObjectToPanel(objectOrder[nextEntry - 1], slot, true);
}

Node* MainPlayarea::hiddenObject(int object) const {
  return objectLayer()->getChildByTag(object);
}

Customer* MainPlayarea::clientOf(int object) const {
  return dynamic_cast<Customer*>(getChildByTag(object + kClientTagOffset));
}

// Finds ---------------------------------------------------------------------------------------------

void MainPlayarea::findAt(Vec2 scenePoint) {
  for (int i = 1; i <= nextEntry - 1; ++i) {
    const int n = objectOrder[i - 1];
    Node* hidden = hiddenObject(n);
    Customer* client = clientOf(n);
    if (!hidden || !client || isFound(n)) continue;
    if (!hidden->getBoundingBox().containsPoint(scenePoint)) continue;
    // The client must stand in the panel, not slide in or out.
    if (client->getPositionX() <= 0 || client->numberOfRunningActions() > 0) continue;
    findObject(n, hidden, client);
    return;
  }
}

void MainPlayarea::findObject(int object, Node* hidden, Customer* client) {
  const FindTimings timing = findTimings();
  found.insert(object);
  if (timing.stopObjectOnFind) hidden->stopAllActions();
  SoundOffPower();
  NodeFactory::playEffect("object tap sparkle.mp3");
  NodeFactory::burst(objectLayer(), "ObjectFindSuccess.plist", hidden->getPosition());
  if (Node* highlight = objectLayer()->getChildByTag(highlightTag(hidden->getPosition())))
    highlight->removeFromParentAndCleanup(true);

  // The reward read now, even if it drops while the coin flies.
  flyCoin(touchLocation(), touchPoint().y, client->getCoin());
  hidden->runAction(lumen::Sequence::create({lumen::FadeOut::create(0.8f), lumen::Hide::create()}));

  if (askForNext(object, client))
    scheduleOnce([this](float) { Touch_On(); }, timing.touchPauseAfterFind, "Touch_On");
  sendClientAway(client, timing.clientExitAfterFind);
  countFind();
  hud()->ChangeClientStatus(getFoundCount());
}

bool MainPlayarea::askForNext(int servedObject, Customer* client) {
  if (nextEntry > askCount) return false;
  refillPanelAfter(servedObject, client);
  setTouchEnabled(false);
  return true;
}

void MainPlayarea::sendClientAway(Customer* client, float seconds) {
  client->runAction(lumen::EaseBackOut::create(lumen::MoveTo::create(
      seconds, Vec2(client->getPositionX() - NodeFactory::point(300, 0).x, client->getPositionY()))));
}

void MainPlayarea::sendServedClientAway(Customer* client) {
  client->runAction(lumen::EaseBackOut::create(
      lumen::MoveTo::create(1.5f, Vec2(-300 * client->getPositionX(), client->getPositionY()))));
}

void MainPlayarea::markServedObject(Node* hidden) {
  NodeFactory::burst(objectLayer(), "ObjectFindSuccess.plist", hidden->getPosition());
}

// Powers --------------------------------------------------------------------------------------------

std::vector<Node*> MainPlayarea::objectsAskedFor() {
  std::vector<Node*> asked;
  for (int i = 1; i <= nextEntry - 1; ++i) {
    const int n = objectOrder[i - 1];
    Node* hidden = hiddenObject(n);
    Customer* client = clientOf(n);
    // An object already found (its client walking out, the object fading) is no longer asked for.
    if (hidden && client && !isFound(n) && client->getPositionX() > 0 && hidden->isVisible())
      asked.push_back(hidden);
  }
  return asked;
}

std::vector<Node*> MainPlayarea::placedObjects() {
  return std::vector<Node*>(hiddenObjects.begin(), hiddenObjects.end());
}

std::vector<Node*> MainPlayarea::enteredObjects() {
  std::vector<Node*> entered;
  for (int i = 1; i <= nextEntry - 1; ++i)
    if (Node* hidden = hiddenObject(objectOrder[i - 1])) entered.push_back(hidden);
  return entered;
}

void MainPlayarea::serveSuperNovaObject(int object) {
  Node* hidden = hiddenObject(object);
  Customer* client = clientOf(object);
  if (!hidden || !client || isFound(object)) {
    LUMEN_LOG("automatic find: object %d is gone or already found; nothing to serve", object);
    return;
  }
  const FindTimings timing = findTimings();
  found.insert(object);
  NodeFactory::playEffect("object tap sparkle.mp3");
  markServedObject(hidden);
  // The coin starts where the object is on the screen.
  flyCoin(objectLayer()->convertToWorldSpace(hidden->getPosition()), touchPoint().y, client->getCoin());
  if (timing.stopObjectOnServe) hidden->stopAllActions();
  hidden->runAction(
      lumen::Sequence::create({lumen::FadeOut::create(timing.objectFadeOnServe), lumen::Hide::create()}));

  // A client still sliding in must not finish its entry after it was served.
  client->stopAllActions();
  askForNext(object, client);
  sendServedClientAway(client);
  countFind();
  hud()->ChangeClientStatus(getFoundCount());
}

// Pausing and the tutorial --------------------------------------------------------------------------

void MainPlayarea::ResumeAllActionsAndScheduler() {
  setKeypadEnabled(false);
  scheduleKeypadEnable();
  stopTimer = false;
  setTouchEnabled(true);
  PlayareaFrame::ResumeAllActionsAndScheduler();
}

void MainPlayarea::OpenHelpLayer() {
  setKeypadEnabled(false);
  stopTimer = true;
  PauseAllActionsAndScheduler();
  if (HelpLayer* help = HelpLayer::create()) addChild(help, kPopupZ);
}

void MainPlayarea::HelpObjectLayerMovement() {
  // The play area and the object layer are paused under the tour: the demonstration runs on the
  // object layer, resumed for it, and the resume of play waits on the scene, which is not paused.
  lumen::Scene* scene = dynamic_cast<lumen::Scene*>(getParent());
  auto resumeAfter = [this, scene](float delay) {
    if (!scene) {
      ResumeAllActionsAndScheduler();
      return;
    }
    // Looked up again when the time comes: the scene owns the play area.
    scene->scheduleOnce(
        [scene](float) {
          if (auto* playarea = dynamic_cast<MainPlayarea*>(scene->getChildByTag(kSceneTag)))
            playarea->ResumeAllActionsAndScheduler();
        },
        delay, "HelpObjectLayerMovement");
  };

  if (!gameConfig::isViewScrollable()) {
    resumeAfter(0.3f);
    return;
  }
  setTouchEnabled(false);
  objectLayer()->resumeSchedulerAndActions();
  objectLayer()->runAction(lumen::Sequence::create({
      lumen::MoveTo::create(1.0f, NodeFactory::point(0, 45)),
      lumen::MoveTo::create(1.0f, NodeFactory::point(0, -40)),
      lumen::MoveTo::create(1.0f, NodeFactory::point(0, 45)),
      lumen::MoveTo::create(1.0f, NodeFactory::point(0, -40)),
      lumen::MoveTo::create(0.5f, NodeFactory::point(0, 0)),
  }));
  lumen::Label* hint = NodeFactory::label(OrlMultiLanguageString("SlideBackground"), 50,
                                          lumen::Color3B::WHITE, TextAlign::Center, 500);
  NodeFactory::setStandardScale(hint);
  hint->setPosition(NodeFactory::point(512, 384));
  addChild(hint, kPopupZ);
  hint->runAction(lumen::Sequence::create({lumen::DelayTime::create(4.0f), lumen::FadeOut::create(0.5f)}));
  resumeAfter(4.0f);
}
