#include "PlayareaFrame.h"

#include <algorithm>
#include <cstdio>

#include "AmbientAnimations.h"
#include "CaseFigure.h"
#include "FindByName.h"
#include "FindByNumber.h"
#include "GoogleAnalytics.h"
#include "GridPlayarea.h"
#include "HUDLayer.h"
#include "LevelCompleted.h"
#include "LevelFailed.h"
#include "LevelPause.h"
#include "LevelScreen.h"
#include "MainPlayarea.h"
#include "NodeFactory.h"
#include "PopupLayer.h"
#include "ShopScreen_Playarea.h"
#include "SingleObjectPlayarea.h"
#include "TouchHandlingLayer.h"
#include "ViewSqueeze.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "core/Director.h"
#include "core/Touch.h"
#include "gameConfig.h"
#include "scene/ParticleSystem.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::Director;
using lumen::Node;
using lumen::Vec2;

namespace {

constexpr const char* kScaleMyView = "ScaleMyView";
constexpr const char* kKeypadEnable = "setKeypad_enable";
constexpr const char* kTouchOn = "Touch_On";
constexpr const char* kLevelCompleted = "level_completed_called";
// The drag range of the scene, design units.
constexpr float kDragLow = -41;
constexpr float kDragHigh = 45;
// A touch that moves less than this is a tap.
constexpr float kTapDistance = 10;

}  // namespace

// Scenes -------------------------------------------------------------------------------------------

lumen::Scene* PlayareaFrame::sceneForLevel(int level) {
  switch (level) {
    case 1:
      return MainPlayarea::scene();
    case 2:
      return GridPlayarea::scene();
    case 3:
      return FindByName::scene();
    case 4:
      return FindByNumber::scene();
    case 5:
      return SingleObjectPlayarea::scene();
    default:
      break;
  }
  LUMEN_WARN("there is no play area for level %d", level);
  return nullptr;
}

lumen::Scene* PlayareaFrame::caseScreen() {
  return LevelScreen::scene();
}

lumen::Scene* PlayareaFrame::sceneWith(PlayareaFrame* playarea) {
  auto* scene = lumen::Scene::create();
  if (playarea) scene->addChild(playarea, 0, kSceneTag);
  return scene;
}

// Building -----------------------------------------------------------------------------------------

void PlayareaFrame::reportScreenView(const char* name) {
  GoogleAnalytics* analytics = GoogleAnalytics::create();
  if (!analytics) return;
  addChild(analytics);
  analytics->call_google_analytics(name);
}

HUDLayer* PlayareaFrame::createHud(WeakNodeRef<HUDLayer>& global) {
  hudLayer = HUDLayer::create();
  global = hudLayer;
  hudLayer->setPosition(0, 0);
  addChild(hudLayer, kHudZ);
  return hudLayer;
}

void PlayareaFrame::createRushOverlay() {
  rushOverlay = TouchHandlingLayer::create();
  rushOverlay->setPosition(0, 0);
  addChild(rushOverlay, kRushZ);
}

void PlayareaFrame::createObjectLayer() {
  objectLayer = lumen::Layer::create();
  addChild(objectLayer);
}

void PlayareaFrame::createBackground() {
  char name[64];
  std::snprintf(name, sizeof name, "View%d_Background.png", currentBunch);
  background = NodeFactory::spriteOrEmpty(name, NodeFactory::windowSize());
  NodeFactory::setStandardScale(background);
  background->setPosition(NodeFactory::windowCentre());
  objectLayer->addChild(background);
}

void PlayareaFrame::createPowerBar() {
  powers_.createBar();
}

void PlayareaFrame::createAmbientAnimations() {
  AmbientAnimations::addTo(objectLayer, currentBunch, ambientSprite1, ambientSprite2);
}

void PlayareaFrame::createCaseFigure() {
  caseFigure = AddCaseFigure(objectLayer, currentBunch);
}

void PlayareaFrame::startViewSqueeze() {
  ScaleMyView_Init();
  schedule([this](float) { ScaleMyView(); }, kScaleMyView);
}

void PlayareaFrame::scheduleKeypadEnable() {
  scheduleOnce([this](float) { setKeypad_enable(); }, 1.0f, kKeypadEnable);
}

// View squeeze -------------------------------------------------------------------------------------

void PlayareaFrame::ScaleMyView_Init() {
  ViewSqueeze::apply(this);
}

void PlayareaFrame::ScaleMyView() {
  ViewSqueeze::animatePending(this);
}

// Pausing ------------------------------------------------------------------------------------------

void PlayareaFrame::PauseAllActionsAndScheduler() {
  if (hudLayer) hudLayer->pauseSchedulerAndActions();
  pauseSchedulerAndActions();
  if (lumen::ProgressTimer* bar = powers_.bar()) bar->pauseSchedulerAndActions();
  for (Node* child : std::vector<Node*>(getChildren())) child->pauseSchedulerAndActions();
  if (objectLayer)
    for (Node* child : std::vector<Node*>(objectLayer->getChildren())) child->pauseSchedulerAndActions();
}

void PlayareaFrame::ResumeAllActionsAndScheduler() {
  if (hudLayer) hudLayer->resumeSchedulerAndActions();
  resumeSchedulerAndActions();
  if (lumen::ProgressTimer* bar = powers_.bar()) bar->resumeSchedulerAndActions();
  for (Node* child : std::vector<Node*>(getChildren())) child->resumeSchedulerAndActions();
  if (objectLayer)
    for (Node* child : std::vector<Node*>(objectLayer->getChildren())) child->resumeSchedulerAndActions();
}

void PlayareaFrame::Touch_On() {
  if (!powers_.superNovaRunning || !powers_.superNovaHoldsTouches) setTouchEnabled(true);
}

bool PlayareaFrame::hasModalPopup() const {
  for (Node* child : getChildren())
    if (auto* popup = dynamic_cast<PopupLayer*>(child); popup && popup->blocksPlayarea()) return true;
  return false;
}

// Touches ------------------------------------------------------------------------------------------

void PlayareaFrame::touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  if (touches.empty() || hasModalPopup()) return;
  touchLocation = touches.front()->getLocation();
  touchPoint = convertToNodeSpace(touchLocation);
  touchStart = touchPoint;
  previousTouch = touchPoint;
}

void PlayareaFrame::touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  if (touches.empty() || hasModalPopup()) return;
  touchLocation = touches.front()->getLocation();
  touchPoint = convertToNodeSpace(touchLocation);
  dragScene();
}

void PlayareaFrame::dragScene() {
  if (!gameConfig::isViewScrollable() || !objectLayer) return;
  const float low = kDragLow * NodeFactory::scaleY();
  const float high = kDragHigh * NodeFactory::scaleY();
  float y = objectLayer->getPositionY();
  if (y >= low && y <= high) {
    y += touchPoint.y - previousTouch.y;
    objectLayer->setPositionY(y);
    previousTouch = touchPoint;
  }
  if (y < low)
    objectLayer->setPositionY(low);
  else if (y >= high)
    objectLayer->setPositionY(high);
}

void PlayareaFrame::touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  // While a popup is open nothing below it may react.
  if (touches.empty() || hasModalPopup()) return;
  touchLocation = touches.front()->getLocation();
  touchPoint = convertToNodeSpace(touchLocation);
  handleTouchEnded();
}

bool PlayareaFrame::isTap() const {
  return touchStart.distance(touchPoint) < kTapDistance * NodeFactory::scaleX();
}

bool PlayareaFrame::touchOnPauseButton() const {
  if (!hudLayer || !hudLayer->pauseButton) return false;
  return hudLayer->pauseButton->getBoundingBox().containsPoint(hudLayer->convertToNodeSpace(touchLocation));
}

void PlayareaFrame::handleTouchEnded() {
  StartPowerEffect();
  // A power may have opened the shop; the rest of the touch then belongs to it.
  if (hasModalPopup()) return;
  if (isTap() && objectLayer) findAt(objectLayer->convertToNodeSpace(touchLocation));
  if (touchOnPauseButton() && !hasModalPopup()) openPausePopup();
}

// Popups -------------------------------------------------------------------------------------------

void PlayareaFrame::openPopup(PopupLayer* popup, int tag) {
  popup->setPosition(0, 0);
  popup->SetTime(hudLayer ? hudLayer->secondsLeft : 0);
  if (tag != lumen::kNodeTagInvalid) popup->setTag(tag);
  addChild(popup, kPopupZ);
  if (isIphone5) {
    // The narrow-screen layout: a little narrower, shifted to the right.
    popup->setScaleX(popup->getScaleX() - 0.18f);
    popup->setPositionX(popup->getPositionX() + NodeFactory::point(100, 0).x);
    popup->spreadBackdrop();
  }
}

void PlayareaFrame::openPausePopup() {
  openPopup(LevelPause::create(), pausePopupTag());
  NodeFactory::pauseAllEffects();
  NodeFactory::playEffect("Other button.mp3");
  PauseAllActionsAndScheduler();
}

void PlayareaFrame::openShop(int power) {
  PauseAllActionsAndScheduler();
  ShopScreen_Playarea* shop = ShopScreen_Playarea::create();
  shop->setPosition(0, 0);
  shop->setTag(kShopTag);
  addChild(shop, kPopupZ);
  shop->displayStar(power);
}

void PlayareaFrame::levelFailed() {
  levelEnded = true;
  openPopup(LevelFailed::create());
  PauseAllActionsAndScheduler();
  unscheduleUpdate();
}

// The player's lens -------------------------------------------------------------------------------

void PlayareaFrame::onEnter() {
  if (!lens_ && objectLayer) {
    lens_ = PlayerLens::create(objectLayer);
    // The looping decorations alone never make the lens take a new picture.
    lens_->setQuietNodes({ambientSprite1, ambientSprite2});
    lens_->setAllowed([this] { return !hasModalPopup(); });
  }
  if (lens_) lens_->attach();
  Layer::onEnter();
}

void PlayareaFrame::onExit() {
  if (lens_) lens_->detach();
  Layer::onExit();
}

void PlayareaFrame::update(float) {
  if (hudLayer && hudLayer->secondsLeft == 0 && !levelEnded) levelFailed();
}

void PlayareaFrame::leavePlayarea() {
  setKeypadEnabled(false);
  NodeFactory::stopAllEffects();
  Director::getInstance().replaceScene(caseScreen());
}

void PlayareaFrame::keyBackClicked() {
  if (Node* shop = getChildByTag(kShopTag)) {
    ResumeAllActionsAndScheduler();
    shop->removeFromParentAndCleanup(true);
    return;
  }
  if (helpCardTag() != lumen::kNodeTagInvalid && getChildByTag(helpCardTag())) {
    stopTimer = false;
    leavePlayarea();
    return;
  }
  if (Node* pause = getChildByTag(pausePopupTag())) {
    NodeFactory::resumeAllEffects();
    ResumeAllActionsAndScheduler();
    pause->removeFromParentAndCleanup(true);
    return;
  }
  leavePlayarea();
}

// Coins and completion -----------------------------------------------------------------------------

void PlayareaFrame::flyCoin(Vec2 worldStart, float touchY, int amount) {
  if (!hudLayer) return;
  lumen::ParticleSystem* coin = NodeFactory::particle("CoinFollow.plist");
  coin->setPosition(hudLayer->convertToNodeSpace(worldStart));
  NodeFactory::setStandardScale(coin);
  hudLayer->addChild(coin, kCoinZ);
  // A tap at the bottom edge flies one second, one at the top edge arrives at once.
  const float height = NodeFactory::windowSize().height;
  const float duration = std::clamp(1.0f - touchY / height, 0.0f, 1.0f);
  const Vec2 panel = hudLayer->coinPanel->getPosition();
  coin->runAction(lumen::Sequence::create({
      lumen::MoveTo::create(duration, Vec2(panel.x - NodeFactory::point(100, 0).x, panel.y)),
      lumen::Hide::create(),
      lumen::CallFuncN::create([this, amount](Node* node) { Add_Coin(node, amount); }),
  }));
}

void PlayareaFrame::Add_Coin(Node*, int amount) {
  NodeFactory::playEffect("Coin collect.mp3");
  gameConfig::AddCoinValue(amount);
  levelCoins += amount;
  if (hudLayer) {
    const Vec2 panel = hudLayer->coinPanel->getPosition();
    NodeFactory::burst(hudLayer, "CoinRealExplosion.plist",
                       Vec2(panel.x - NodeFactory::point(100, 0).x, panel.y), kCoinZ);
  }
  if (foundCount == objectsToComplete()) {
    setTouchEnabled(false);
    scheduleOnce([this](float) { level_completed_called(); }, 1.0f, kLevelCompleted);
  }
}

int PlayareaFrame::StarsForCoins(int coins, int count) {
  const double full = gameConfig::coinValueOfCustomerTimerLevel(1);
  const double best = count * full;
  const double earned = coins;
  if (earned > best / 1.5) return 3;
  if (earned > best / 2.5) return 2;
  return 1;
}

void PlayareaFrame::level_completed_called() {
  if (levelEnded) return;
  levelEnded = true;
  PauseAllActionsAndScheduler();
  LevelCompleted* popup = LevelCompleted::create();
  openPopup(popup);
  const int stars = StarsForCoins(levelCoins, gradingCount());
  popup->displayStar(stars);
  gameConfig::SetStarsOfLevel(currentBunch, currentLevel, stars);
  if (hudLayer) NodeFactory::setText(hudLayer->coinLabel, std::to_string(gameConfig::CurrentCoinValue()));
}

// Powers (the work is PlayareaPowers') ------------------------------------------------------------

bool PlayareaFrame::isPowerRunning() const {
  return powers_.isRunning();
}

int PlayareaFrame::highlightTag(Vec2 point) const {
  return static_cast<int>(point.x * 100);
}

void PlayareaFrame::StartPowerEffect() {
  powers_.startFromTouch();
}

bool PlayareaFrame::openShopIfEmpty(int id) {
  return powers_.openShopIfEmpty(id);
}

void PlayareaFrame::usePower(int id) {
  powers_.use(id);
}

void PlayareaFrame::startPowerBar(int id) {
  powers_.startBar(id);
}

void PlayareaFrame::powerHint() {
  powers_.hint();
}

void PlayareaFrame::powerHighlight(int id, size_t limit, float pulse) {
  powers_.highlight(id, limit, pulse);
}

void PlayareaFrame::powerFreeze() {
  powers_.freeze();
}

void PlayareaFrame::powerSuperNova() {
  powers_.superNova();
}

void PlayareaFrame::SuperNova() {
  powers_.superNovaStep();
}

void PlayareaFrame::powerExtraTime() {
  powers_.extraTime();
}

void PlayareaFrame::StopPowerEffect(Node*, int power) {
  powers_.stop(power);
}

void PlayareaFrame::PowerParticleOfObject(Vec2 point, int type) {
  powers_.sparkleAt(point, type);
}

void PlayareaFrame::SoundOffPower() {
  powers_.soundOff();
}
