#include "GridPlayarea.h"

#include <algorithm>
#include <cstdio>

#include "CCMask.h"
#include "CaseFigure.h"
#include "Customer.h"
#include "GoogleAnalytics.h"
#include "HUDLayer.h"
#include "LevelPause.h"
#include "NodeFactory.h"
#include "PlayareaHelp.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::Node;
using lumen::Vec2;

namespace {

constexpr const char* kMaskPicture = "worldmapmask.png";
// A window picture that cannot be read still leaves hit areas of this size.
constexpr lumen::Size kWindowFallback(260, 260);
// The grab area is this many times the window.
constexpr float kGrabScale = 3;
// The window sits 5 above its centre point, the grid frame 40 below it (times the vertical factor).
constexpr float kMaskLift = 5;
constexpr float kGridDrop = 40;
// The find panel's slots, top to bottom, as in the classic level.
constexpr Vec2 kSlotPoints[MainPlayarea::kPanelSlots] = {{113, 655}, {115, 555}, {115, 455}, {113, 355}};

}  // namespace

lumen::Scene* GridPlayarea::scene() {
  auto* scene = lumen::Scene::create();
  if (GridPlayarea* playarea = create()) scene->addChild(playarea, 0, kSceneTag);
  return scene;
}

GridPlayarea* GridPlayarea::create() {
  auto* playarea = new GridPlayarea();
  if (!playarea->init()) {
    delete playarea;
    return nullptr;
  }
  playarea->autorelease();
  return playarea;
}

bool GridPlayarea::init() {
  GoogleAnalytics* analytics = GoogleAnalytics::create();
  addChild(analytics);
  analytics->call_google_analytics("Quillbrook_GridPlayarea");

  superNovaStep = 1;
  nextEntry = 1;
  foundCount = 0;
  objectCount = gameConfig::noOfObjectInBunch(currentBunch, GameType::SimpleHiddenObject);
  askCount = std::min(objectCount, kObjectsPerLevel);
  if (askCount < kObjectsPerLevel)
    LUMEN_ERROR("case %d lists %d hidden objects; its grid level asks for %d instead of %d", currentBunch,
                objectCount, askCount, kObjectsPerLevel);
  setKeypadEnabled(false);
  setTouchEnabled(true);
  ObjectToFind = askCount;

  createHud(HUDLayerrGrid);
  createRushOverlay();
  createObjectLayer();
  ShuffleObject();
  for (int slot = 1; slot <= kPanelSlots; ++slot)
    panelSlots[slot] = NodeFactory::point(kSlotPoints[slot - 1].x, kSlotPoints[slot - 1].y);
  createBackground();
  placeHiddenObjects();
  createPowerBar();

  caseFigure = AddCaseFigure(objectLayer, currentBunch);
  fillPanel();
  createSpotlight();
  openHelpCardIfDue();
  createAmbientAnimations();

  startViewSqueeze();
  scheduleUpdate();
  scheduleKeypadEnable();
  return true;
}

void GridPlayarea::createSpotlight() {
  const Vec2 centre = NodeFactory::windowCentre();
  char name[64];
  std::snprintf(name, sizeof name, "View%d_Background.png", currentBunch);
  coverSource = NodeFactory::sprite(name);
  if (coverSource) {
    coverSource->setPosition(centre);
    NodeFactory::setStandardScale(coverSource.get());
  }
  maskSprite = NodeFactory::sprite(kMaskPicture);
  if (maskSprite) {
    maskSprite->setPosition(centre);
    NodeFactory::setStandardScale(maskSprite.get());
  }

  gridOverlay = NodeFactory::sprite("GridView_Grid.png");
  if (gridOverlay) {
    gridOverlay->setPosition(centre);
    NodeFactory::setStandardScale(gridOverlay);
    if (isIphone5) gridOverlay->setScaleY(1.2f * NodeFactory::scaleY());
    objectLayer->addChild(gridOverlay, kGridZ);
  }

  grabArea = NodeFactory::spriteOrEmpty(kMaskPicture, kWindowFallback);
  grabArea->setPosition(centre);
  NodeFactory::setStandardScale(grabArea, kGrabScale);
  grabArea->setVisible(false);
  objectLayer->addChild(grabArea);

  findArea = NodeFactory::spriteOrEmpty(kMaskPicture, kWindowFallback);
  findArea->setPosition(centre);
  NodeFactory::setStandardScale(findArea);
  findArea->setVisible(false);
  objectLayer->addChild(findArea);

  maskNode = CCMask::createMaskForObject(coverSource.get(), maskSprite.get());
  if (!maskNode) {
    LUMEN_ERROR("grid level of case %d: no cover can be made; the scene is shown whole", currentBunch);
    return;
  }
  objectLayer->addChild(maskNode.get(), kCoverZ);
  maskNode->mask();
}

void GridPlayarea::openHelpCardIfDue() {
  auto& store = lumen::UserDefault::instance();
  if (!store.getBoolForKey(StoreKey::kPlayAreaHelpGrid)) return;
  stopTimer = true;
  // Made while the scene is being built: entering the running scene resumes everything again, and
  // from then on only stopTimer holds the clock under the card.
  PauseAllActionsAndScheduler();
  store.setBoolForKey(StoreKey::kPlayAreaHelpGrid, false);
  store.flush();
  if (PlayareaHelp* card = PlayareaHelp::create(2)) addChild(card, kPopupZ, kHelpCardTag);
}

// The spotlight -------------------------------------------------------------------------------------

void GridPlayarea::moveSpotlightTo(Vec2 centre) {
  const float h = NodeFactory::scaleY();
  if (maskSprite) maskSprite->setPosition(centre.x, centre.y + kMaskLift * h);
  if (gridOverlay) gridOverlay->setPosition(centre.x, centre.y - kGridDrop * h);
  grabArea->setPosition(centre);
  findArea->setPosition(centre);
}

void GridPlayarea::update(float dt) {
  // The cover follows the window every frame, before the clock is checked.
  if (maskNode) maskNode->mask();
  PlayareaFrame::update(dt);
}

void GridPlayarea::touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event* event) {
  PlayareaFrame::touchesBegan(touches, event);
  if (touches.empty() || hasModalPopup()) return;
  const Vec2 p = objectLayer->convertToNodeSpace(touchLocation);
  if (grabArea->getBoundingBox().containsPoint(p)) {
    diff = grabArea->getPosition() - p;
    grabbing = true;
  }
}

void GridPlayarea::dragScene() {
  if (!grabbing) return;
  const Vec2 p = objectLayer->convertToNodeSpace(touchLocation);
  movediff = diff + p;
  movediff.x = std::clamp(movediff.x, kMinX, kMaxX);
  movediff.y = std::clamp(movediff.y, kMinY, kMaxY);
  moveSpotlightTo(movediff);
}

void GridPlayarea::touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event* event) {
  grabbing = false;
  PlayareaFrame::touchesEnded(touches, event);
}

// Finds ---------------------------------------------------------------------------------------------

void GridPlayarea::findAt(Vec2 scenePoint) {
  // Only what the window shows can be found.
  if (!findArea->getBoundingBox().containsPoint(scenePoint)) return;
  MainPlayarea::findAt(scenePoint);
}

void GridPlayarea::findObject(int object, Node* hidden, Customer* client) {
  // Unlike the classic level, the object's own actions (a highlight pulse) run on while it fades.
  found.insert(object);
  SoundOffPower();
  NodeFactory::playEffect("object tap sparkle.mp3");
  NodeFactory::burst(objectLayer, "ObjectFindSuccess.plist", hidden->getPosition());
  if (Node* highlight = objectLayer->getChildByTag(highlightTag(hidden->getPosition())))
    highlight->removeFromParentAndCleanup(true);

  flyCoin(touchLocation, touchPoint.y, client->getCoin());
  hidden->runAction(lumen::Sequence::create({lumen::FadeOut::create(0.8f), lumen::Hide::create()}));

  if (nextEntry <= askCount) {
    refillPanelAfter(object, client);
    setTouchEnabled(false);
    scheduleOnce([this](float) { Touch_On(); }, 1.2f, "Touch_On");
  }
  client->runAction(lumen::EaseBackOut::create(lumen::MoveTo::create(
      1.5f, Vec2(client->getPositionX() - NodeFactory::point(300, 0).x, client->getPositionY()))));
  ++foundCount;
  hudLayer->ChangeClientStatus(foundCount);
}

void GridPlayarea::serveSuperNovaObject(int object) {
  Node* hidden = hiddenObject(object);
  Customer* client = clientOf(object);
  if (!hidden || !client || isFound(object)) {
    LUMEN_LOG("automatic find: object %d is gone or already found; nothing to serve", object);
    return;
  }
  found.insert(object);
  NodeFactory::playEffect("object tap sparkle.mp3");
  // The window jumps to the object the power found.
  moveSpotlightTo(hidden->getPosition());
  flyCoin(objectLayer->convertToWorldSpace(hidden->getPosition()), touchPoint.y, client->getCoin());
  hidden->stopAllActions();
  hidden->runAction(lumen::Sequence::create({lumen::FadeOut::create(1.2f), lumen::Hide::create()}));

  // A client still sliding in must not finish its entry after it was served.
  client->stopAllActions();
  if (nextEntry <= askCount) {
    refillPanelAfter(object, client);
    setTouchEnabled(false);
  }
  client->runAction(lumen::EaseBackOut::create(lumen::MoveTo::create(
      1.0f, Vec2(client->getPositionX() - NodeFactory::point(300, 0).x, client->getPositionY()))));
  ++foundCount;
  hudLayer->ChangeClientStatus(foundCount);
}

// Powers --------------------------------------------------------------------------------------------

int GridPlayarea::highlightTag(Vec2 point) const {
  return static_cast<int>(point.x) * 100;
}

void GridPlayarea::PowerParticleOfObject(Vec2 point, int type) {
  if (type != 1 && type != 2) return;
  lumen::ParticleSystem* particle = NodeFactory::particle(type == 1 ? "RoundParticleWhenPowerApply.plist"
                                                                    : "RoundParticleWhenPowerApply2.plist");
  if (!particle) return;
  particle->setPosition(point);
  NodeFactory::setStandardScale(particle);
  // Above the cover, so a highlight shows wherever the window is.
  objectLayer->addChild(particle, kPowerParticleZ);
  if (type == 2) particle->setTag(highlightTag(point));
}

// Pausing and leaving -------------------------------------------------------------------------------

void GridPlayarea::ResumeAllActionsAndScheduler() {
  // Only thaws: the Back key, touches and stopTimer stay as they are.
  PlayareaFrame::ResumeAllActionsAndScheduler();
}

void GridPlayarea::openPausePopup() {
  // Paused before the popup is added, so the popup itself runs (its Back key comes on after 1 s).
  PauseAllActionsAndScheduler();
  openPopup(LevelPause::create(), kPausePopupTag);
  NodeFactory::pauseAllEffects();
  NodeFactory::playEffect("Other button.mp3");
}

void GridPlayarea::leavePlayarea() {
  unscheduleUpdate();
  unscheduleAllSelectors();
  PlayareaFrame::leavePlayarea();
}
