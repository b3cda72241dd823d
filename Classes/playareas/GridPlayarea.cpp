#include "GridPlayarea.h"

#include <algorithm>
#include <cstdio>

#include "CCMask.h"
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

}  // namespace

lumen::Scene* GridPlayarea::scene() {
  return sceneWith(create());
}

GridPlayarea* GridPlayarea::create() {
  auto* playarea = new GridPlayarea();
  return NodeFactory::adoptBuilt(playarea, playarea->init());
}

// Unlike the classic level, the object's own actions (a highlight pulse) run on while it fades after
// a tap, the timings are longer, and a client served by the automatic find walks out.
GridPlayarea::GridPlayarea()
    : ObjectHuntPlayarea(Hunt{
          .levelName = "grid",
          .panel = Panel::FourClients,
          .timings = {.stopObjectOnFind = false,
                      .stopObjectOnServe = true,
                      .touchPauseAfterFind = 1.2f,
                      .clientExitAfterFind = 1.5f,
                      .objectFadeOnServe = 1.2f},
          .shuffleSpread = 30,
          .shuffleExtra = 1,
          .servedClientWalk = 1.0f,
          .wholeXHighlightTags = true,
      }) {}

bool GridPlayarea::init() {
  reportScreenView("Quillbrook_GridPlayarea");

  beginLevel(HUDLayerrGrid);
  createBackground();
  placeHiddenObjects();
  createPowerBar();

  createCaseFigure();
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
  coverSource_ = NodeFactory::sprite(name);
  if (coverSource_) {
    coverSource_->setPosition(centre);
    NodeFactory::setStandardScale(coverSource_.get());
  }
  maskSprite_ = NodeFactory::sprite(kMaskPicture);
  if (maskSprite_) {
    maskSprite_->setPosition(centre);
    NodeFactory::setStandardScale(maskSprite_.get());
  }

  gridOverlay_ = NodeFactory::sprite("GridView_Grid.png");
  if (gridOverlay_) {
    gridOverlay_->setPosition(centre);
    NodeFactory::setStandardScale(gridOverlay_);
    if (isIphone5) gridOverlay_->setScaleY(1.2f * NodeFactory::scaleY());
    objectLayer()->addChild(gridOverlay_, kGridZ);
  }

  grabArea_ = NodeFactory::spriteOrEmpty(kMaskPicture, kWindowFallback);
  grabArea_->setPosition(centre);
  NodeFactory::setStandardScale(grabArea_, kGrabScale);
  grabArea_->setVisible(false);
  objectLayer()->addChild(grabArea_);

  findArea_ = NodeFactory::spriteOrEmpty(kMaskPicture, kWindowFallback);
  findArea_->setPosition(centre);
  NodeFactory::setStandardScale(findArea_);
  findArea_->setVisible(false);
  objectLayer()->addChild(findArea_);

  maskNode_ = CCMask::createMaskForObject(coverSource_.get(), maskSprite_.get());
  if (!maskNode_) {
    LUMEN_ERROR("grid level of case %d: no cover can be made; the scene is shown whole", currentBunch);
    return;
  }
  objectLayer()->addChild(maskNode_.get(), kCoverZ);
  maskNode_->mask();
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
  if (PlayareaHelp* card = PlayareaHelp::create(2)) addPopup(card, kHelpCardTag);
}

// The spotlight -------------------------------------------------------------------------------------

void GridPlayarea::moveSpotlightTo(Vec2 centre) {
  const float h = NodeFactory::scaleY();
  if (maskSprite_) maskSprite_->setPosition(centre.x, centre.y + kMaskLift * h);
  if (gridOverlay_) gridOverlay_->setPosition(centre.x, centre.y - kGridDrop * h);
  grabArea_->setPosition(centre);
  findArea_->setPosition(centre);
}

void GridPlayarea::update(float dt) {
  // The cover follows the window, before the clock is checked; it is drawn again only when it moved.
  if (maskNode_) maskNode_->maskWhenChanged();
  PlayareaFrame::update(dt);
}

void GridPlayarea::touchStarted() {
  const Vec2 p = objectLayer()->convertToNodeSpace(touchLocation());
  if (grabArea_->getBoundingBox().containsPoint(p)) {
    diff = grabArea_->getPosition() - p;
    grabbing_ = true;
  }
}

bool GridPlayarea::isOnScene(Vec2 location) const {
  if (grabArea_->getBoundingBox().containsPoint(objectLayer()->convertToNodeSpace(location))) return false;
  return PlayareaFrame::isOnScene(location);
}

void GridPlayarea::dragScene() {
  if (!grabbing_) {
    // At 1x nothing moves: the scene of this mode is not dragged.
    if (isViewZoomed()) panView();
    return;
  }
  const Vec2 p = objectLayer()->convertToNodeSpace(touchLocation());
  movediff = diff + p;
  movediff.x = std::clamp(movediff.x, kMinX, kMaxX);
  movediff.y = std::clamp(movediff.y, kMinY, kMaxY);
  moveSpotlightTo(movediff);
  if (isViewZoomed()) keepInView(objectLayer()->convertToWorldSpace(movediff));
}

void GridPlayarea::touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event* event) {
  grabbing_ = false;
  PlayareaFrame::touchesEnded(touches, event);
}

// Finds ---------------------------------------------------------------------------------------------

void GridPlayarea::findAt(Vec2 scenePoint) {
  // Only what the window shows can be found.
  if (!findArea_->getBoundingBox().containsPoint(scenePoint)) return;
  ObjectHuntPlayarea::findAt(scenePoint);
}

void GridPlayarea::markServedObject(Node* hidden) {
  moveSpotlightTo(hidden->getPosition());
}

// Powers --------------------------------------------------------------------------------------------

void GridPlayarea::PowerParticleOfObject(Vec2 point, int type) {
  // Above the cover, so a highlight shows wherever the window is.
  addPowerParticle(point, type, kPowerParticleZ);
}

// Pausing and leaving -------------------------------------------------------------------------------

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
