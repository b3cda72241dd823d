/*
 * Builds the shared parts of a play area and turns touches, zoom input, clock ticks and the back
 * key into scene drags, finds, powers and popups. Each touch is stored in design space and in the
 * layer's own space, and the handlers after it read those two points. Nodes hang as play area,
 * zoom node, object layer, so createObjectLayer has to run before the steps that add to that
 * layer. Popups gate input: handlers ask hasModalPopup again after a step that may have opened
 * one. Failure and completion share one clock, so a level ends only once.
 */
#include "PlayareaFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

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

// Keys under which callbacks are scheduled. unschedule and isScheduled find a callback by its key,
// so two callbacks on this layer must not share one.
constexpr const char* kScaleMyView = "ScaleMyView";
constexpr const char* kKeypadEnable = "setKeypad_enable";
constexpr const char* kLevelCompleted = "level_completed_called";
constexpr const char* kSuperNova = "SuperNova";
constexpr const char* kEaseZoom = "easeZoom";
constexpr const char* kLongPress = "longPress";
// The zoomed view keeps a dragged spotlight this far inside the window.
constexpr float kFollowMargin = 160;
// Power 5's steps after the first, 2 s apart.
constexpr unsigned kSuperNovaRepeats = 3;

}  // namespace

// Scenes -------------------------------------------------------------------------------------------

lumen::Scene* PlayareaFrame::sceneForLevel(int level) {
  // The accepted levels, 1 to 5, have to match the range test in picturesForLevel. A caller must
  // expect null for other numbers.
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

// The names must equal those the building steps load, or the prepared pictures are not the ones
// shown. For bunch 3 the list starts with View3_Background.png, the name createBackground forms
// from currentBunch.
std::vector<std::string> PlayareaFrame::picturesOfCase(int bunch) {
  const std::string view = "View" + std::to_string(bunch) + "_";
  // The frame, the HUD and the power bar of every play area; the background first, being the largest.
  std::vector<std::string> files = {
      view + "Background.png", "Playarea_Bg_Frame.png",  "BottomPanel.png",         "BottomPanel2.png",
      "Power_Circle_Big.png",  "Power_Circle_Small.png", "PauseButton_Coin_Bg.png", "Pause_Button.png",
      "Playarea_Coin.png",     "Timer_Bg.png",           "HUDLayerTimerIcon.png",   "CustomerNo_Bg.png",
      "Progress1.png",         "Progress2.png",          "Complete_PopupBg.png"};
  // Power pictures are numbered from 1, so the loop includes kPowerCount itself.
  for (int i = 1; i <= HUDLayer::kPowerCount; ++i) files.push_back("Power_" + std::to_string(i) + ".png");
  const std::vector<std::string> decorations = AmbientAnimations::pictures(bunch);
  files.insert(files.end(), decorations.begin(), decorations.end());
  return files;
}

// Adds the level's own pictures to those of the case. Level 3 of bunch 2 gets the case list, then
// Letters_Card.png, then DeadBody_2.png; level 1 gets View2_Upper_Object.png and no DeadBody
// picture.
std::vector<std::string> PlayareaFrame::picturesForLevel(int level, int bunch) {
  // An unknown level gives an empty list, just as sceneForLevel gives null for it.
  if (level < 1 || level > 5) return {};
  const std::string view = "View" + std::to_string(bunch) + "_";
  std::vector<std::string> files = picturesOfCase(bunch);
  switch (level) {
    case 1:
      files.push_back(view + "Upper_Object.png");
      break;
    case 2:
      files.insert(files.end(), {"GridView_Grid.png", "worldmapmask.png"});
      break;
    case 3:
    case 4:
      files.push_back("Letters_Card.png");
      break;
    // Level 5 has no case of its own: beyond the case list it needs only the DeadBody picture
    // added below.
    default:
      break;
  }
  if (level >= 2) files.push_back("DeadBody_" + std::to_string(bunch) + ".png");
  return files;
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
  hudLayer_ = HUDLayer::create();
  global = hudLayer_;
  hudLayer_->setPosition(0, 0);
  addChild(hudLayer_, kHudZ);
  return hudLayer_;
}

// The overlay asks for the popup state through a callback, so it sees the state at the time of
// asking. At z-order 18 it lies above the HUD (10) and the power bar (11) but below popups (50).
void PlayareaFrame::createRushOverlay() {
  rushOverlay_ = TouchHandlingLayer::create();
  rushOverlay_->setPopupOpen([this] { return hasModalPopup(); });
  rushOverlay_->setPosition(0, 0);
  addChild(rushOverlay_, kRushZ);
}

// The layer goes under the zoom node, not directly under the play area. Zooming therefore acts on
// the node while the vertical drag moves the layer, and the HUD, a child of the play area, is not
// enlarged. Must run before the background, decorations and case figure are created.
void PlayareaFrame::createObjectLayer() {
  objectLayer_ = lumen::Layer::create();
  drag_.createZoomNode(*this, NodeFactory::windowSize())->addChild(objectLayer_);
}

void PlayareaFrame::createBackground() {
  char name[64];
  std::snprintf(name, sizeof name, "View%d_Background.png", currentBunch);
  background_ = NodeFactory::spriteOrEmpty(name, NodeFactory::windowSize());
  NodeFactory::setStandardScale(background_);
  background_->setPosition(NodeFactory::windowCentre());
  objectLayer_->addChild(background_);
}

void PlayareaFrame::createPowerBar() {
  powers_.createBar(*this);
}

// Fills in the two sprite pointers, which stay null where the case has no decoration. onEnter
// reads them when it creates the lens, so this has to run before the first onEnter.
void PlayareaFrame::createAmbientAnimations() {
  AmbientAnimations::addTo(objectLayer_, currentBunch, ambientSprite1_, ambientSprite2_);
}

void PlayareaFrame::createCaseFigure() {
  caseFigure_ = AddCaseFigure(objectLayer_, currentBunch);
}

// The init step applies the squeeze at once, so the first frame already has it; the schedule
// without an interval then runs every frame.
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
  PopupHost::setFrozen(true, *this, hudLayer_, powerBar(), objectLayer_);
}

void PlayareaFrame::ResumeAllActionsAndScheduler() {
  PopupHost::setFrozen(false, *this, hudLayer_, powerBar(), objectLayer_);
}

void PlayareaFrame::Touch_On() {
  if (!powers_.superNovaRunning || !powers_.superNovaHoldsTouches) setTouchEnabled(true);
}

bool PlayareaFrame::hasModalPopup() const {
  return PopupHost::hasModal(*this);
}

// Touches ------------------------------------------------------------------------------------------

void PlayareaFrame::takeTouch(Vec2 location) {
  touchLocation_ = location;
  touchPoint = convertToNodeSpace(location);
}

void PlayareaFrame::touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  if (touches.empty() || hasModalPopup()) return;
  // Every finger is registered before the gesture test, since the second finger is what makes a
  // pinch.
  for (lumen::Touch* touch : touches) drag_.fingerDown(touch, convertToNodeSpace(touch->getLocation()));
  // Fingers that pinch are no tap, drag, lens or button press.
  if (drag_.inGesture()) {
    endLongPress();
    return;
  }
  const lumen::Touch& touch = *touches.front();
  takeTouch(touch.getLocation());
  // All three points start equal, so the first move drags by its own distance only and a touch
  // that never moves counts as a tap.
  touchStart = touchPoint;
  previousTouch = touchPoint;
  touchStarted();
  // touchStarted is a hook that may open a popup, hence the second test. A touch that is not a
  // finger never starts a long press.
  if (touch.isFinger() && !hasModalPopup() && isOnScene(touchLocation_)) startLongPress();
}

void PlayareaFrame::touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  if (touches.empty() || hasModalPopup()) return;
  bool pinch = false;
  // fingerMoved stands left of the || on purpose: with pinch first, a true result would skip the
  // call for the remaining fingers and leave their positions stale.
  for (lumen::Touch* touch : touches)
    pinch = drag_.fingerMoved(touch->getID(), convertToNodeSpace(touch->getLocation())) || pinch;
  if (pinch || drag_.inGesture()) {
    if (pinch) showContentZoom();
    endLongPress();
    return;
  }
  takeTouch(touches.front()->getLocation());
  if (fingerLens_) {
    // The lens follows the finger; the scene stays.
    showFingerLens();
    return;
  }
  // Moving beyond a tap's distance before the 0.35 s are over makes the touch a drag, so the
  // waiting lens is dropped.
  if (longPressPending_ && !isTap()) endLongPress();
  dragScene();
}

void PlayareaFrame::dragScene() {
  if (drag_.isZoomed())
    panView();
  else
    SceneDrag::dragScene(objectLayer_, touchPoint, previousTouch);
}

// previousTouch advances with each step, so a move is applied only once. Going from x 100 to 110
// to 130 pans by 10 and then by 20.
void PlayareaFrame::panView() {
  drag_.pan(touchPoint - previousTouch);
  previousTouch = touchPoint;
}

void PlayareaFrame::keepInView(Vec2 location) {
  drag_.keepInView(convertToNodeSpace(location), kFollowMargin);
}

void PlayareaFrame::touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  // Both flags are read before the state they describe is cleared: fingerUp may end the gesture,
  // and endLongPress resets fingerLens_. The fingers are released ahead of the popup test, so a
  // touch that ends under a popup leaves none registered.
  const bool gesture = drag_.inGesture();
  for (lumen::Touch* touch : touches) drag_.fingerUp(touch->getID());
  const bool lens = fingerLens_;
  endLongPress();
  // While a popup is open nothing below it may react; a pinch's fingers end as nothing.
  if (touches.empty() || hasModalPopup() || gesture) return;
  takeTouch(touches.front()->getLocation());
  // A lens moved about is not a tap; held still, the touch is the tap it would have been.
  if (lens && !isTap()) return;
  handleTouchEnded();
}

// A cancelled touch frees its fingers and the lens but never reaches handleTouchEnded, so it can
// trigger no find, power or button.
void PlayareaFrame::touchesCancelled(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  for (lumen::Touch* touch : touches) drag_.fingerUp(touch->getID());
  endLongPress();
}

bool PlayareaFrame::isOnScene(Vec2 location) const {
  return !hudLayer_ || !hudLayer_->covers(location);
}

// The lens under a finger --------------------------------------------------------------------------

void PlayareaFrame::startLongPress() {
  if (!lens_) return;
  longPressPending_ = true;
  scheduleOnce(
      [this](float) {
        if (!longPressPending_) return;
        longPressPending_ = false;
        fingerLens_ = true;
        showFingerLens();
      },
      kLongPressSeconds, kLongPress);
}

void PlayareaFrame::showFingerLens() {
  if (!lens_) return;
  // Above the finger, so the finger hides none of it; below it where the top edge is too close.
  const float top = NodeFactory::windowSize().height - PlayerLens::kLensSize / 2;
  // The lift follows the vertical scale. With a scale of 1, a finger at y 300 puts the lens centre
  // at y 450, or at 150 if 450 would push the lens past the top edge.
  const float lift = kFingerLensLift * NodeFactory::scaleY();
  Vec2 at = touchLocation_.y + lift <= top ? touchLocation_ + Vec2(0, lift) : touchLocation_ - Vec2(0, lift);
  // Beside the find panel it stands off to the right, so none of it is drawn under the panel.
  const float half = PlayerLens::kLensSize / 2;
  // Tests the lens's left edge, half a lens from its centre, and moves right 8 units at a time.
  // The limit of 64 steps ends the search after 512 units even if the HUD still covers that point.
  for (int step = 0; step < 64 && hudLayer_ && hudLayer_->covers(at - Vec2(half, 0)); ++step) at.x += 8;
  lens_->showAt(at, touchLocation_);
}

// May be called at any time, also with no long press under way: each part acts only if its flag is
// set.
void PlayareaFrame::endLongPress() {
  if (longPressPending_) unschedule(kLongPress);
  longPressPending_ = false;
  if (fingerLens_ && lens_) lens_->hide();
  fingerLens_ = false;
}

// The zoom -----------------------------------------------------------------------------------------

void PlayareaFrame::zoomBy(float factor, Vec2 location) {
  if (!drag_.zoomNode() || hasModalPopup()) return;
  drag_.aimZoom(factor, convertToNodeSpace(location));
  // A running easing is kept and simply heads for the new target, so quick wheel steps do not
  // restart it.
  if (!isScheduled(kEaseZoom))
    schedule(
        [this](float dt) {
          // ease returns false once it has nothing left to do. The content zoom is still updated
          // after that last step, so the engine learns the final value.
          if (!drag_.ease(dt)) unschedule(kEaseZoom);
          showContentZoom();
        },
        kEaseZoom);
}

void PlayareaFrame::zoomGesture(float factor, Vec2 location) {
  zoomBy(factor, location);
}

void PlayareaFrame::keyChanged(lumen::KeyCode key, bool pressed) {
  if (!pressed || (key != '+' && key != '-')) return;
  // The two factors are inverse, 1.25 and 0.8, and 1.25 times 0.8 is 1, so one step each way
  // cancels out.
  zoomBy(key == '+' ? kKeyZoomStep : 1 / kKeyZoomStep, NodeFactory::windowCentre());
}

bool PlayareaFrame::touchOnPauseButton() const {
  if (!hudLayer_ || !hudLayer_->pauseButton) return false;
  // A bounding box is given in the parent's space, so the touch is converted to the HUD's space
  // first.
  return hudLayer_->pauseButton->getBoundingBox().containsPoint(
      hudLayer_->convertToNodeSpace(touchLocation()));
}

void PlayareaFrame::handleTouchEnded() {
  StartPowerEffect();
  // A power may have opened the shop; the rest of the touch then belongs to it.
  if (hasModalPopup()) return;
  // A find needs a tap, so the end of a drag finds nothing. The point is converted to the object
  // layer's space, which takes drag and zoom into account.
  if (isTap() && objectLayer_) findAt(objectLayer_->convertToNodeSpace(touchLocation()));
  // findAt may have opened a popup, so the state is asked again before the pause popup is added.
  if (touchOnPauseButton() && !hasModalPopup()) openPausePopup();
}

// Popups (with PopupHost) -------------------------------------------------------------------------

void PlayareaFrame::openPopup(PopupLayer* popup, int tag) {
  PopupHost::open(*this, *this, popup, hudLayer_ ? hudLayer_->secondsLeft : 0, tag);
}

void PlayareaFrame::addPopup(PopupLayer* popup, int tag) {
  PopupHost::add(*this, *this, popup, tag);
}

void PlayareaFrame::openPausePopup() {
  openPopup(LevelPause::create(), pausePopupTag());
  // Running effects are paused before the button sound starts; the other way round the click would
  // be paused with them.
  NodeFactory::pauseAllEffects();
  NodeFactory::playEffect("Other button.mp3");
  PauseAllActionsAndScheduler();
}

// Freezes before the shop is added, so the freeze reaches only the children present until then.
void PlayareaFrame::openShop(int power) {
  PauseAllActionsAndScheduler();
  PopupHost::openShop(*this, *this, power);
}

// Ending the clock first makes a completion that is still scheduled return without effect.
// Dropping the update keeps the clock from being asked again, even after the play area is thawed.
void PlayareaFrame::levelFailed() {
  clock_.end();
  openPopup(LevelFailed::create());
  PauseAllActionsAndScheduler();
  unscheduleUpdate();
}

// The player's lens -------------------------------------------------------------------------------

void PlayareaFrame::onEnter() {
  // The lens is created on the first entry and kept for later ones, which only attach it again.
  // Its callbacks hold a plain pointer to this play area.
  if (!lens_ && objectLayer_) {
    lens_ = PlayerLens::create(objectLayer_);
    // The looping decorations alone never make the lens take a new picture.
    lens_->setQuietNodes({ambientSprite1_, ambientSprite2_});
    lens_->setAllowed([this] { return !hasModalPopup(); });
    lens_->setOnShownChanged([this] { showContentZoom(); });
  }
  if (lens_) lens_->attach();
  Director::getInstance().getDeviceInputDispatcher()->addDelegate(this);
  Layer::onEnter();
}

// Undoes onEnter. The long press ends while the lens is still attached, and forgetting the fingers
// keeps one that lifts later from counting towards a pinch on the next entry. The content zoom is
// reset after the lens is gone, because a change of the lens sets it through showContentZoom.
void PlayareaFrame::onExit() {
  Director::getInstance().getDeviceInputDispatcher()->removeDelegate(this);
  endLongPress();
  drag_.forgetFingers();
  if (lens_) lens_->detach();
  // What follows the play area shows the design unzoomed.
  Director::getInstance().setContentZoom(1);
  Layer::onExit();
}

void PlayareaFrame::showContentZoom() {
  // The larger of the two counts, not their product: with a lens factor of 2, a view zoom of 1.5
  // reports 2. A closed lens counts as 1.
  const float lens = lens_ && lens_->isOpen() ? PlayerLens::kScaleFactor : 1;
  Director::getInstance().setContentZoom(std::max(drag_.zoom(), lens));
}

// The frame time goes unused, since the time left is taken from the HUD.
void PlayareaFrame::update(float) {
  if (clock_.runOut(hudLayer_)) levelFailed();
}

void PlayareaFrame::leavePlayarea() {
  // Turned off first, so another back press does not start a second scene change.
  setKeypadEnabled(false);
  NodeFactory::stopAllEffects();
  Director::getInstance().replaceScene(caseScreen());
}

void PlayareaFrame::keyBackClicked() {
  // PopupHost decides what the key means from the popups that are open. The branches that remove a
  // popup use the child with its tag unchecked, so that child must exist whenever its case is
  // returned.
  switch (PopupHost::backKey(*this, helpCardTag(), pausePopupTag())) {
    case PopupHost::BackKey::CloseShop:
      ResumeAllActionsAndScheduler();
      getChildByTag(kShopTag)->removeFromParentAndCleanup(true);
      return;
    case PopupHost::BackKey::LeaveFromHelpCard:
      stopTimer = false;
      leavePlayarea();
      return;
    case PopupHost::BackKey::ClosePause:
      NodeFactory::resumeAllEffects();
      ResumeAllActionsAndScheduler();
      getChildByTag(pausePopupTag())->removeFromParentAndCleanup(true);
      return;
    case PopupHost::BackKey::Leave:
      leavePlayarea();
      return;
  }
}

// Coins and completion (with CoinFlights) ---------------------------------------------------------

void PlayareaFrame::flyCoin(Vec2 worldStart, float touchY, int amount) {
  if (!hudLayer_) return;
  // The amount is carried in the callback, so coins in flight together each pay their own sum on
  // landing.
  CoinFlights::fly(*hudLayer_, worldStart, touchY, [this, amount](Node* coin) { Add_Coin(coin, amount); });
}

void PlayareaFrame::Add_Coin(Node*, int amount) {
  // Each landing is credited here, but only the one that completes the level goes on. Touches then
  // stay off for the second until the completed popup.
  if (!coins_.land(hudLayer_, amount, objectsToComplete())) return;
  setTouchEnabled(false);
  scheduleOnce([this](float) { level_completed_called(); }, 1.0f, kLevelCompleted);
}

int PlayareaFrame::StarsForCoins(int coins, int count) {
  return CoinFlights::starsForCoins(coins, count);
}

void PlayareaFrame::level_completed_called() {
  // A level that failed or was completed already ends no second time.
  if (clock_.ended()) return;
  clock_.end();
  PauseAllActionsAndScheduler();
  LevelCompleted* popup = LevelCompleted::create();
  openPopup(popup);
  coins_.complete(*popup, gradingCount(), hudLayer_);
}

// Powers (with PlayareaPowers) --------------------------------------------------------------------

bool PlayareaFrame::isPowerRunning() const {
  return powers_.isRunning();
}

int PlayareaFrame::highlightTag(Vec2 point) const {
  // The tag comes from the x position alone: 12.5 gives 1250. Setting and looking up a highlight
  // must use the same position, so an object must not move while it carries one.
  return static_cast<int>(point.x * 100);
}

void PlayareaFrame::StartPowerEffect() {
  // One power at a time: while one runs, touching any button does nothing.
  if (!hudLayer_ || isPowerRunning()) return;
  const Vec2 p = hudLayer_->convertToNodeSpace(touchLocation_);
  for (int id = 1; id <= HUDLayer::kPowerCount; ++id) {
    if (!isPowerOffered(id)) continue;
    // Power ids start at 1, the button array at 0.
    if (hudLayer_->powerButtons[id - 1]->getBoundingBox().containsPoint(p)) {
      usePower(id);
      return;
    }
  }
}

bool PlayareaFrame::openShopIfEmpty(int id) {
  if (gameConfig::getPowerValue(id) >= 1) return false;
  openShop(id);
  return true;
}

void PlayareaFrame::usePower(int id) {
  if (id == 1) {
    // The hint checks its stock before any sound.
    if (gameConfig::getPowerValue(1) < 1) {
      NodeFactory::playEffect("Other button.mp3");
      openShop(1);
      return;
    }
    powerHint();
    return;
  }
  NodeFactory::playEffect("Other button.mp3");
  if (openShopIfEmpty(id)) return;
  switch (id) {
    case 2:
      highlightAskedFor(2, 2);
      break;
    case 3:
      // SIZE_MAX means no limit, so power 3 marks all objects still asked for where power 2 marks
      // at most two.
      highlightAskedFor(3, SIZE_MAX);
      break;
    case 4:
      startPowerBar(4);
      PlayareaPowers::freeze(*hudLayer_);
      break;
    case 5: {
      startPowerBar(5);
      std::vector<int> objects;
      // Objects are remembered by tag, not by pointer, so a later step does not depend on a node
      // that may be gone by then.
      for (Node* object : objectsAskedFor()) objects.push_back(object->getTag());
      runSuperNova(objects, kSuperNova, kSuperNovaRepeats);
      break;
    }
    case 6:
      PlayareaPowers::extraTime(*hudLayer_);
      break;
    default:
      break;
  }
}

// The button's position is in HUD space, so it goes through world space into the play area's own.
// When the bar ends, StopPowerEffect cleans up for the same id.
void PlayareaFrame::startPowerBar(int id) {
  const Node* button = hudLayer_->powerButtons[id - 1];
  powers_.startBar(convertToNodeSpace(hudLayer_->convertToWorldSpace(button->getPosition())),
                   [this, id](Node* bar) { StopPowerEffect(bar, id); });
}

void PlayareaFrame::powerHint() {
  NodeFactory::playEffect("sparkleshort.mp3");
  const std::vector<Node*> asked = objectsAskedFor();
  // Only the first object in order of entry gets the sparkle.
  if (!asked.empty()) PowerParticleOfObject(asked.front()->getPosition(), 1);
  gameConfig::AddPower(1, -1);
}

void PlayareaFrame::highlightAskedFor(int id, size_t limit) {
  NodeFactory::playEffect("1 to 6 buttons effect sparkle.mp3");
  // pulse returns the objects it chose, within the limit, and exactly those get a highlight.
  for (Node* object : PlayareaPowers::pulse(objectsAskedFor(), limit, 1.1f))
    PowerParticleOfObject(object->getPosition(), 2);
  startPowerBar(id);
  gameConfig::AddPower(id, -1);
}

void PlayareaFrame::runSuperNova(const std::vector<int>& objects, const char* key, unsigned repeats) {
  // The coins of every step fly as long as the touch that started the power says.
  powers_.recordSuperNova(objects, touchPoint);
  SuperNova();
  schedule([this](float) { SuperNova(); }, key, 2.0f, repeats, 2.0f);
  gameConfig::AddPower(5, -1);
  setTouchEnabled(false);
}

void PlayareaFrame::SuperNova() {
  // Read once, so serving the object and closing the step refer to the same number. A step without
  // an object serves nothing but is still closed.
  const int step = powers_.superNovaStepNumber;
  if (const std::optional<int> object = powers_.superNovaObject(step)) serveSuperNovaObject(*object);
  if (powers_.endSuperNovaStep(step)) {
    unschedule(kSuperNova);
    setTouchEnabled(true);
  }
}

void PlayareaFrame::StopPowerEffect(Node*, int power) {
  // Only powers 2 and 3 make objects pulse, so only they pass objects to be reset; the others pass
  // an empty list.
  PlayareaPowers::endEffect(power, power == 2 || power == 3 ? objectsAskedFor() : std::vector<Node*>(),
                            hudLayer_);
  // Goes through all entered objects, not just those still asked for: one found while the power
  // ran may still have its highlight.
  for (Node* object : enteredObjects())
    if (Node* highlight = objectLayer_->getChildByTag(highlightTag(object->getPosition())))
      highlight->removeFromParentAndCleanup(true);
  powers_.hideBar();
}

void PlayareaFrame::PowerParticleOfObject(Vec2 point, int type) {
  addPowerParticle(point, type, 0);
}

void PlayareaFrame::addPowerParticle(Vec2 point, int type, int z) {
  // Other types are ignored, as is a particle that cannot be loaded.
  if (type != 1 && type != 2) return;
  lumen::ParticleSystem* particle = NodeFactory::particle(type == 1 ? "RoundParticleWhenPowerApply.plist"
                                                                    : "RoundParticleWhenPowerApply2.plist");
  if (!particle) return;
  particle->setPosition(point);
  NodeFactory::setStandardScale(particle);
  // Only highlights are tagged, which is how StopPowerEffect and SoundOffPower find them again.
  if (type == 2) particle->setTag(highlightTag(point));
  objectLayer_->addChild(particle, z);
}

// Counts highlights by the tag each object's position gives. With none or two the effects play on;
// with exactly one they stop.
void PlayareaFrame::SoundOffPower() {
  int highlighted = 0;
  for (Node* object : placedObjects())
    if (objectLayer_->getChildByTag(highlightTag(object->getPosition()))) ++highlighted;
  if (highlighted == 1) NodeFactory::stopAllEffects();
}
