/*
 * Runs a hunt as two linked sets of nodes: the hidden pictures in the object layer, tagged with
 * their object number, and the waiting clients on the play area, tagged with that number plus an
 * offset. A shuffled order decides who comes next, and nextEntry_ marks how far into it the panel
 * has got. A find, by tap or by the automatic power, looks up the pair by tag, records the object
 * in found_, pays the coin, passes the client's slot to the next entry and sends the client off.
 * beginLevel must run before the blocks that place objects or fill the panel, since they read the
 * order, object layer and slot points it prepares.
 */
#include "ObjectHuntPlayarea.h"

#include <algorithm>
#include <cstdio>

#include "Customer.h"
#include "HUDLayer.h"
#include "NodeFactory.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "base/Random.h"
#include "gameConfig.h"
#include "scene/Sprite.h"

using lumen::Node;
using lumen::Vec2;

namespace {

// The four-client panel's slots, top to bottom.
constexpr Vec2 kSlotPoints[ObjectHuntPlayarea::kPanelSlots] = {
    {113, 655}, {115, 555}, {115, 455}, {113, 355}};
// Where the one client of a one-client panel stands, and its z-order.
constexpr Vec2 kOneClientPoint{120, 455};
constexpr int kOneClientZ = 15;
// How far left of its slot a client starts sliding in, design units.
constexpr float kFourClientSlide = 350;
// Measured back from the slot: the single client at x 120 starts its slide at design x -180, and
// one for the top slot of four, at 113, starts at -237.
constexpr float kOneClientSlide = 300;
// How far a client walks out to the left.
constexpr float kClientExit = 300;
// Where a new client waits before it enters the panel.
constexpr Vec2 kParkedClient{5000, -45212};
// Object 7's client carries tag 107, so clientOf can find it from the object number alone.
constexpr int kClientTagOffset = 100;
// A hidden object whose picture is missing still has a findable area of this size.
constexpr lumen::Size kObjectFallback(64, 64);

// `pattern` must take two integers, the case first and then the object. A name longer than 95
// characters is cut off.
std::string picture(const char* pattern, int bunch, int object) {
  char name[96];
  std::snprintf(name, sizeof name, pattern, bunch, object);
  return name;
}

}  // namespace

// Building -------------------------------------------------------------------------------------------

void ObjectHuntPlayarea::beginLevel(WeakNodeRef<HUDLayer>& hudGlobal) {
  powers().superNovaStepNumber = 1;
  nextEntry_ = 1;
  resetFinds();
  objectCount_ = gameConfig::noOfObjectInBunch(currentBunch, GameType::SimpleHiddenObject);
  // With 12 objects in the table the level asks for 12; with 20 it asks for the first 15 of the
  // shuffled order, so the choice changes from play to play.
  askCount_ = std::min(objectCount_, kObjectsPerLevel);
  if (askCount_ < kObjectsPerLevel)
    LUMEN_ERROR("case %d lists %d hidden objects; its %s level asks for %d instead of %d", currentBunch,
                objectCount_, hunt_.levelName, askCount_, kObjectsPerLevel);

  setKeypadEnabled(false);
  setTouchEnabled(true);
  ObjectToFind = askCount_;

  createHud(hudGlobal);
  createRushOverlay();
  createObjectLayer();
  // Needs objectCount_, set above, and must come before placeHiddenObjects and fillPanel, which
  // index the order up to askCount_.
  ShuffleObject();

  if (hunt_.panel == Panel::OneClient) {
    panelSlots_[1] = NodeFactory::point(kOneClientPoint.x, kOneClientPoint.y);
  } else {
    // Entry 0 stays unused so that PositionIndex can return 0 for "no slot".
    for (int slot = 1; slot <= kPanelSlots; ++slot)
      panelSlots_[slot] = NodeFactory::point(kSlotPoints[slot - 1].x, kSlotPoints[slot - 1].y);
  }
}

void ObjectHuntPlayarea::placeHiddenObjects() {
  hiddenObjects_.clear();
  for (int i = 0; i < askCount_; ++i) {
    const int n = objectOrder_[i];
    lumen::Sprite* object =
        NodeFactory::spriteOrEmpty(picture("View%d_Hideen_Object_%d.png", currentBunch, n), kObjectFallback);
    object->setPosition(gameConfig::PositionOfObject(currentBunch, n, GameType::SimpleHiddenObject));
    NodeFactory::setStandardScale(object);
    // hiddenObject finds the picture again by this tag, so it has to be the object number and not
    // the loop index.
    object->setTag(n);
    objectLayer()->addChild(object);
    hiddenObjects_.push_back(object);
  }
}

void ObjectHuntPlayarea::createUpperObject() {
  char name[64];
  std::snprintf(name, sizeof name, "View%d_Upper_Object.png", currentBunch);
  upperObject_ = NodeFactory::placed(objectLayer(), name, 512, 384);
  if (upperObject_) upperObject_->setPosition(NodeFactory::windowCentre());
}

// The panel -----------------------------------------------------------------------------------------

void ObjectHuntPlayarea::ShuffleObject() {
  objectOrder_.clear();
  for (int n = 1; n <= objectCount_; ++n) objectOrder_.push_back(n);
  // The limit is redrawn before every pass, so the number of passes is not settled in advance.
  for (int pass = 1; continueShuffle(pass, lumen::Random::next()); ++pass) {
    for (int p = 1; p < objectCount_; ++p)
      std::swap(objectOrder_[p], objectOrder_[lumen::Random::nextInt(0, p)]);
  }
}

// With a spread of 35 and an extra of 2 the limit lies between 2 and 36: pass 1 always runs and
// pass 36 never does. If r is 70 the limit is 0 + 2, so pass 1 runs and pass 2 does not. The
// spread must not be 0, as it is a divisor.
bool ObjectHuntPlayarea::continueShuffle(int pass, uint32_t r) const {
  return pass < static_cast<int>(r % static_cast<uint32_t>(hunt_.shuffleSpread)) + hunt_.shuffleExtra;
}

void ObjectHuntPlayarea::fillPanel() {
  const int slots = hunt_.panel == Panel::OneClient ? 1 : kPanelSlots;
  // AddObjectToPanel advances nextEntry_, which moves this loop through the order as well; after
  // four clients it stands at 5.
  for (int slot = 1; slot <= slots && nextEntry_ <= askCount_; ++slot)
    AddObjectToPanel(objectOrder_[nextEntry_ - 1], slot, false);
}

// Lower slots get higher values, so a client is drawn over the one above it where they overlap.
int ObjectHuntPlayarea::getZorder(int slot) {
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

// The match is exact, with no tolerance: a client still sliding gives 0, and askForNext then falls
// back on slotOfObject_.
int ObjectHuntPlayarea::PositionIndex(Vec2 point) const {
  const int slots = hunt_.panel == Panel::OneClient ? 1 : kPanelSlots;
  for (int slot = 1; slot <= slots; ++slot)
    if (panelSlots_[slot].distance(point) == 0) return slot;
  return 0;
}

Customer* ObjectHuntPlayarea::customer(int entry) const {
  return entry >= 1 && entry <= kObjectsPerLevel ? customers_[static_cast<size_t>(entry)] : nullptr;
}

// Always consumes one entry of the order, so callers pass objectOrder_[nextEntry_ - 1] and check
// askCount_ first. The slot is remembered per object, because the client's position does not
// reveal it while it slides.
void ObjectHuntPlayarea::AddObjectToPanel(int object, int slot, bool animate) {
  const bool one = hunt_.panel == Panel::OneClient;
  const int k = nextEntry_;
  if (one) {
    slot = 1;
  } else if (slot < 1 || slot > kPanelSlots) {
    LUMEN_WARN("panel slot %d does not exist; the client takes slot %d", slot, kPanelSlots);
    slot = kPanelSlots;
  }
  Customer* client = Customer::create();
  if (k >= 1 && k <= kObjectsPerLevel) customers_[static_cast<size_t>(k)] = client;
  client->setPosition(kParkedClient);
  NodeFactory::setStandardScale(client);
  client->setTag(object + kClientTagOffset);
  addChild(client, one ? kOneClientZ : getZorder(slot));

  if (lumen::Sprite* panelPicture =
          NodeFactory::sprite(picture("View%d_Panel_Object_%d.png", currentBunch, object))) {
    panelPicture->setPosition(client->getContentSize().width / 1.35f, client->getContentSize().height / 1.7f);
    client->addChild(panelPicture);
  }

  const Vec2 target = panelSlots_[slot];
  if (!animate) {
    client->setPosition(target);
  } else {
    // Waits off the screen while the served client leaves, then slides in from the left.
    const float slide = one ? kOneClientSlide : kFourClientSlide;
    // These running actions also keep the object from being tapped: findAt skips a client that has
    // any.
    client->runAction(lumen::Sequence::create({
        lumen::DelayTime::create(0.8f),
        lumen::Place::create(target - Vec2(NodeFactory::point(slide, 0).x, 0)),
        lumen::EaseBackOut::create(lumen::MoveTo::create(0.8f, target)),
    }));
  }
  slotOfObject_[object] = slot;
  ++nextEntry_;
}

Node* ObjectHuntPlayarea::hiddenObject(int object) const {
  return objectLayer()->getChildByTag(object);
}

Customer* ObjectHuntPlayarea::clientOf(int object) const {
  return dynamic_cast<Customer*>(getChildByTag(object + kClientTagOffset));
}

// Finds ---------------------------------------------------------------------------------------------

void ObjectHuntPlayarea::findAt(Vec2 scenePoint) {
  // Only objects asked for so far have a client.
  for (int i = 1; i <= nextEntry_ - 1; ++i) {
    const int n = objectOrder_[i - 1];
    Node* hidden = hiddenObject(n);
    Customer* client = clientOf(n);
    // A found object stays in the layer while it fades and after it is hidden, so without the
    // isFound test a second tap could pay again.
    if (!hidden || !client || isFound(n)) continue;
    if (!hidden->getBoundingBox().containsPoint(scenePoint)) continue;
    // The client must stand in the panel, not slide in or out.
    if (client->getPositionX() <= 0 || client->numberOfRunningActions() > 0) continue;
    findObject(n, hidden, client);
    // One tap finds one object at most; where pictures overlap, the one asked for earliest wins.
    return;
  }
}

void ObjectHuntPlayarea::findObject(int object, Node* hidden, Customer* client) {
  const FindTimings& timing = hunt_.timings;
  // Recorded before any effect starts, so that objectsAskedFor and the automatic find pass over
  // this object from here on.
  found_.insert(object);
  // Has to come before the fade below, which it would otherwise stop too.
  if (timing.stopObjectOnFind) hidden->stopAllActions();
  SoundOffPower();
  NodeFactory::playEffect("object tap sparkle.mp3");
  NodeFactory::burst(objectLayer(), "ObjectFindSuccess.plist", hidden->getPosition());
  if (Node* highlight = objectLayer()->getChildByTag(highlightTag(hidden->getPosition())))
    highlight->removeFromParentAndCleanup(true);

  // The reward read now, even if it drops while the coin flies.
  flyCoin(touchLocation(), touchPoint.y, client->getCoin());
  hidden->runAction(lumen::Sequence::create({lumen::FadeOut::create(0.8f), lumen::Hide::create()}));

  // askForNext turns touches off only when it brings in a client, so only then is Touch_On
  // scheduled; after the last entries have entered, touches stay as they were.
  if (askForNext(object, client))
    scheduleOnce([this](float) { Touch_On(); }, timing.touchPauseAfterFind, "Touch_On");
  // Kept after askForNext, which reads the free slot from where this client stands.
  sendClientAway(client, timing.clientExitAfterFind);
  countFind();
  hud()->ChangeClientStatus(getFoundCount());
}

bool ObjectHuntPlayarea::askForNext(int servedObject, Customer* client) {
  // With 15 objects asked for, nextEntry_ is 16 once the last has entered, and the remaining finds
  // leave their slots empty.
  if (nextEntry_ > askCount_) return false;
  int slot = PositionIndex(client->getPosition());
  // A client caught before it reached its slot hands over the slot it was made for.
  if (slot == 0) slot = slotOfObject_.count(servedObject) ? slotOfObject_[servedObject] : kPanelSlots;
  AddObjectToPanel(objectOrder_[nextEntry_ - 1], slot, true);
  setTouchEnabled(false);
  return true;
}

void ObjectHuntPlayarea::sendClientAway(Customer* client, float seconds) {
  const float step = hunt_.panel == Panel::OneClient ? kClientExit * NodeFactory::scaleY()
                                                     : NodeFactory::point(kClientExit, 0).x;
  client->runAction(lumen::EaseBackOut::create(
      lumen::MoveTo::create(seconds, Vec2(client->getPositionX() - step, client->getPositionY()))));
}

void ObjectHuntPlayarea::sendServedClientAway(Customer* client) {
  if (hunt_.servedClientWalk) {
    sendClientAway(client, *hunt_.servedClientWalk);
    return;
  }
  // The target is a multiple of the client's own x: from x 113 it is -33900, so the client shoots
  // out of view early in the 1.5 seconds.
  client->runAction(lumen::EaseBackOut::create(
      lumen::MoveTo::create(1.5f, Vec2(-300 * client->getPositionX(), client->getPositionY()))));
}

void ObjectHuntPlayarea::markServedObject(Node* hidden) {
  NodeFactory::burst(objectLayer(), "ObjectFindSuccess.plist", hidden->getPosition());
}

// Powers --------------------------------------------------------------------------------------------

int ObjectHuntPlayarea::highlightTag(Vec2 point) const {
  // The fraction is dropped before multiplying: x 412.7 gives 41200. Whatever places a highlight
  // must use this same function, or findObject will not find it to remove.
  if (hunt_.wholeXHighlightTags) return static_cast<int>(point.x) * 100;
  return PlayareaFrame::highlightTag(point);
}

std::vector<Node*> ObjectHuntPlayarea::objectsAskedFor() {
  std::vector<Node*> asked;
  for (int i = 1; i <= nextEntry_ - 1; ++i) {
    const int n = objectOrder_[i - 1];
    Node* hidden = hiddenObject(n);
    Customer* client = clientOf(n);
    // An object already found (its client walking out, the object fading) is no longer asked for.
    if (hidden && client && !isFound(n) && client->getPositionX() > 0 && hidden->isVisible())
      asked.push_back(hidden);
  }
  return asked;
}

std::vector<Node*> ObjectHuntPlayarea::placedObjects() {
  return std::vector<Node*>(hiddenObjects_.begin(), hiddenObjects_.end());
}

// Unlike objectsAskedFor, this keeps objects already found, since it checks only that the picture
// is still in the layer.
std::vector<Node*> ObjectHuntPlayarea::enteredObjects() {
  std::vector<Node*> entered;
  for (int i = 1; i <= nextEntry_ - 1; ++i)
    if (Node* hidden = hiddenObject(objectOrder_[i - 1])) entered.push_back(hidden);
  return entered;
}

void ObjectHuntPlayarea::serveSuperNovaObject(int object) {
  Node* hidden = hiddenObject(object);
  Customer* client = clientOf(object);
  // The object may have been tapped between being picked and being served; leaving here avoids a
  // second coin and a second count.
  if (!hidden || !client || isFound(object)) {
    LUMEN_LOG("automatic find: object %d is gone or already found; nothing to serve", object);
    return;
  }
  const FindTimings& timing = hunt_.timings;
  found_.insert(object);
  NodeFactory::playEffect("object tap sparkle.mp3");
  markServedObject(hidden);
  // The coin starts where the object is on the screen and flies as long as the touch that started
  // the power says.
  flyCoin(objectLayer()->convertToWorldSpace(hidden->getPosition()), powers().superNovaTouch.y,
          client->getCoin());
  if (timing.stopObjectOnServe) hidden->stopAllActions();
  hidden->runAction(
      lumen::Sequence::create({lumen::FadeOut::create(timing.objectFadeOnServe), lumen::Hide::create()}));

  // A client still sliding in must not finish its entry after it was served.
  client->stopAllActions();
  // The client may have been frozen halfway into the panel, in which case its slot comes from
  // slotOfObject_. This runs before the walk out changes its position.
  askForNext(object, client);
  sendServedClientAway(client);
  countFind();
  hud()->ChangeClientStatus(getFoundCount());
}
