/*
 * Builds the parts shared by the play areas and routes touches, frame ticks and the Back key to
 * the member objects that do the work. A mode's setup calls the create functions, and the object
 * layer has to exist before the background, decorations and case figure are added to it. Touches
 * update the drag state first, and the handlers then read the location and the tap test from it.
 * An open modal popup blocks the touch handlers. Popups, coins, clock and powers keep their own
 * state, so the functions named after them are thin forwards.
 */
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

}  // namespace

// Scenes -------------------------------------------------------------------------------------------

lumen::Scene* PlayareaFrame::sceneForLevel(int level) {
  // An unknown level leaves the switch, logs a warning and gives null, so a caller has to check
  // the result before showing it.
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

// The case number goes into the file names: case 3 asks for View3_Background.png. Power icons are
// numbered from 1 up to and including HUDLayer::kPowerCount, and the decorations depend on the
// case.
std::vector<std::string> PlayareaFrame::picturesOfCase(int bunch) {
  const std::string view = "View" + std::to_string(bunch) + "_";
  // The frame, the HUD and the power bar of every play area; the background first, being the largest.
  std::vector<std::string> files = {
      view + "Background.png", "Playarea_Bg_Frame.png",  "BottomPanel.png",         "BottomPanel2.png",
      "Power_Circle_Big.png",  "Power_Circle_Small.png", "PauseButton_Coin_Bg.png", "Pause_Button.png",
      "Playarea_Coin.png",     "Timer_Bg.png",           "HUDLayerTimerIcon.png",   "CustomerNo_Bg.png",
      "Progress1.png",         "Progress2.png",          "Complete_PopupBg.png"};
  for (int i = 1; i <= HUDLayer::kPowerCount; ++i) files.push_back("Power_" + std::to_string(i) + ".png");
  const std::vector<std::string> decorations = AmbientAnimations::pictures(bunch);
  files.insert(files.end(), decorations.begin(), decorations.end());
  return files;
}

std::vector<std::string> PlayareaFrame::picturesForLevel(int level, int bunch) {
  // Levels outside 1 to 5 get an empty list, without even the shared pictures.
  if (level < 1 || level > 5) return {};
  const std::string view = "View" + std::to_string(bunch) + "_";
  std::vector<std::string> files = picturesOfCase(bunch);
  // Level 5 has no case here because it adds only the picture appended below. Level 2 of case 3,
  // for example, gets the shared list, the grid, the mask and DeadBody_3.png.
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
    default:
      break;
  }
  if (level >= 2) files.push_back("DeadBody_" + std::to_string(bunch) + ".png");
  return files;
}

lumen::Scene* PlayareaFrame::caseScreen() {
  return LevelScreen::scene();
}

// A null play area still gives a valid scene, so callers receive something they can show. The tag
// lets the play area be looked up among the scene's children.
lumen::Scene* PlayareaFrame::sceneWith(PlayareaFrame* playarea) {
  auto* scene = lumen::Scene::create();
  if (playarea) scene->addChild(playarea, 0, kSceneTag);
  return scene;
}

// Building -----------------------------------------------------------------------------------------

void PlayareaFrame::reportScreenView(const char* name) {
  // When no analytics node can be created the report is skipped silently. The node joins the play
  // area before it is used, which ties its lifetime to this layer.
  GoogleAnalytics* analytics = GoogleAnalytics::create();
  if (!analytics) return;
  addChild(analytics);
  analytics->call_google_analytics(name);
}

HUDLayer* PlayareaFrame::createHud(WeakNodeRef<HUDLayer>& global) {
  hudLayer_ = HUDLayer::create();
  // The global is only a weak reference; it is the addChild below that keeps the HUD in the play
  // area.
  global = hudLayer_;
  hudLayer_->setPosition(0, 0);
  addChild(hudLayer_, kHudZ);
  return hudLayer_;
}

// At z-order 18 the overlay lies above the HUD (10), the power bar (11) and the coins (15), but
// under popups (50).
void PlayareaFrame::createRushOverlay() {
  rushOverlay_ = TouchHandlingLayer::create();
  rushOverlay_->setPosition(0, 0);
  addChild(rushOverlay_, kRushZ);
}

// Added without a z-order of its own, so the HUD and the overlays draw above it.
void PlayareaFrame::createObjectLayer() {
  objectLayer_ = lumen::Layer::create();
  addChild(objectLayer_);
}

// Needs createObjectLayer to have run, since the layer is used without a null check. The picture
// follows the global currentBunch at the time of the call.
void PlayareaFrame::createBackground() {
  char name[64];
  std::snprintf(name, sizeof name, "View%d_Background.png", currentBunch);
  background_ = NodeFactory::spriteOrEmpty(name, NodeFactory::windowSize());
  NodeFactory::setStandardScale(background_);
  background_->setPosition(NodeFactory::windowCentre());
  objectLayer_->addChild(background_);
}

void PlayareaFrame::createPowerBar() {
  powers_.createBar();
}

void PlayareaFrame::createAmbientAnimations() {
  // The two sprite members are handed over to be filled in; onEnter later passes them to the lens.
  AmbientAnimations::addTo(objectLayer_, currentBunch, ambientSprite1_, ambientSprite2_);
}

void PlayareaFrame::createCaseFigure() {
  caseFigure_ = AddCaseFigure(objectLayer_, currentBunch);
}

void PlayareaFrame::startViewSqueeze() {
  ScaleMyView_Init();
  schedule([this](float) { ScaleMyView(); }, kScaleMyView);
}

void PlayareaFrame::scheduleKeypadEnable() {
  // Runs once, one second after the call; until then the Back key stays as the mode's setup left
  // it.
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
  popups_.pauseAll();
}

void PlayareaFrame::ResumeAllActionsAndScheduler() {
  popups_.resumeAll();
}

void PlayareaFrame::Touch_On() {
  // Touches stay off only when both flags are set: an automatic find that runs without holding
  // touches does not block this. A refused call is dropped, not remembered, so touches need
  // another call to come back.
  if (!powers_.superNovaRunning || !powers_.superNovaHoldsTouches) setTouchEnabled(true);
}

bool PlayareaFrame::hasModalPopup() const {
  return popups_.hasModal();
}

// Touches ------------------------------------------------------------------------------------------

void PlayareaFrame::touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  // Only the first touch of an event counts; further fingers are ignored.
  if (touches.empty() || hasModalPopup()) return;
  drag_.began(touches.front()->getLocation());
}

void PlayareaFrame::touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  if (touches.empty() || hasModalPopup()) return;
  drag_.moved(touches.front()->getLocation());
  // Called after the new location is stored, because an overriding drag may read touchLocation().
  dragScene();
}

void PlayareaFrame::dragScene() {
  drag_.dragScene();
}

void PlayareaFrame::touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  // While a popup is open nothing below it may react.
  if (touches.empty() || hasModalPopup()) return;
  // Has to come before handleTouchEnded, which relies on the final location and on isTap().
  drag_.ended(touches.front()->getLocation());
  handleTouchEnded();
}

bool PlayareaFrame::touchOnPauseButton() const {
  // Without a HUD or a pause button the answer is false. The touch is converted to the HUD layer's
  // space, in which the button's box is compared.
  if (!hudLayer_ || !hudLayer_->pauseButton) return false;
  return hudLayer_->pauseButton->getBoundingBox().containsPoint(
      hudLayer_->convertToNodeSpace(touchLocation()));
}

void PlayareaFrame::handleTouchEnded() {
  StartPowerEffect();
  // A power may have opened the shop; the rest of the touch then belongs to it.
  if (hasModalPopup()) return;
  // Converting into the object layer's space accounts for how far the scene has been dragged. A
  // touch that was a drag finds nothing.
  if (isTap() && objectLayer_) findAt(objectLayer_->convertToNodeSpace(touchLocation()));
  // The popup test is repeated because the find above may have opened one. No tap is required
  // here, so a drag that ends on the button pauses too.
  if (touchOnPauseButton() && !hasModalPopup()) openPausePopup();
}

// Popups (the work is PopupHost's) -----------------------------------------------------------------

void PlayareaFrame::openPopup(PopupLayer* popup, int tag) {
  popups_.open(popup, tag);
}

void PlayareaFrame::openPausePopup() {
  popups_.openPause();
}

void PlayareaFrame::openShop(int power) {
  popups_.openShop(power);
}

void PlayareaFrame::levelFailed() {
  clock_.fail();
}

// The player's lens -------------------------------------------------------------------------------

void PlayareaFrame::onEnter() {
  // The lens is made on the first entry rather than at construction, since it needs the object
  // layer. Later entries reuse the same lens and only attach it again.
  if (!lens_ && objectLayer_) {
    lens_ = PlayerLens::create(objectLayer_);
    // The looping decorations alone never make the lens take a new picture.
    lens_->setQuietNodes({ambientSprite1_, ambientSprite2_});
    // The popup state is read each time the lens asks, not fixed at this moment.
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
  clock_.tick();
}

void PlayareaFrame::leavePlayarea() {
  // The Back key goes off first so that another press cannot start a second exit while the scene
  // is being replaced.
  setKeypadEnabled(false);
  NodeFactory::stopAllEffects();
  Director::getInstance().replaceScene(caseScreen());
}

void PlayareaFrame::keyBackClicked() {
  popups_.back();
}

// Coins and completion (the work is CoinFlights') --------------------------------------------------

void PlayareaFrame::flyCoin(Vec2 worldStart, float touchY, int amount) {
  coins_.fly(worldStart, touchY, amount);
}

void PlayareaFrame::Add_Coin(Node*, int amount) {
  coins_.land(amount);
}

int PlayareaFrame::StarsForCoins(int coins, int count) {
  return CoinFlights::starsForCoins(coins, count);
}

void PlayareaFrame::level_completed_called() {
  // A level that failed or was completed already ends no second time.
  if (clock_.ended()) return;
  // The clock is ended before grading starts, so a repeated call stops at the check above and
  // cannot grade the level twice.
  clock_.end();
  coins_.complete();
}

// Powers (the work is PlayareaPowers') ------------------------------------------------------------

bool PlayareaFrame::isPowerRunning() const {
  return powers_.isRunning();
}

int PlayareaFrame::highlightTag(Vec2 point) const {
  // Hundredths of x, cut toward zero: x = 120.5 gives 12050. The y value plays no part, so two
  // objects at the same x share a tag. Code that sets a highlight and code that looks for it must
  // use the same override.
  return static_cast<int>(point.x * 100);
}

void PlayareaFrame::StartPowerEffect() {
  powers_.startFromTouch();
}

bool PlayareaFrame::openShopIfEmpty(int id) {
  return powers_.openShopIfEmpty(id);
}

void PlayareaFrame::usePower(int id) {
  // Virtual, so a mode can replace what a single power does while the button handling stays
  // shared.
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
  // Only the power number decides what is stopped; the node is ignored.
  powers_.stop(power);
}

void PlayareaFrame::PowerParticleOfObject(Vec2 point, int type) {
  powers_.sparkleAt(point, type);
}

void PlayareaFrame::SoundOffPower() {
  powers_.soundOff();
}
