#include "MainPlayarea.h"

#include "HUDLayer.h"
#include "HelpLayer.h"
#include "NodeFactory.h"
#include "OrlMultiLanguageString.h"
#include "action/Actions.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "scene/Label.h"
#include "scene/Scene.h"

lumen::Scene* MainPlayarea::scene() {
  return sceneWith(create());
}

MainPlayarea* MainPlayarea::create() {
  auto* playarea = new MainPlayarea();
  return NodeFactory::adoptBuilt(playarea, playarea->init());
}

MainPlayarea::MainPlayarea()
    : ObjectHuntPlayarea(Hunt{
          .levelName = "classic",
          .panel = Panel::FourClients,
          .timings = {},
          .shuffleSpread = 35,
          .shuffleExtra = 2,
          .servedClientWalk = std::nullopt,
          .wholeXHighlightTags = false,
      }) {}

bool MainPlayarea::init() {
  beginLevel(HUDLayerr);
  createBackground();
  placeHiddenObjects();
  createUpperObject();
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
  if (HelpLayer* help = HelpLayer::create()) addPopup(help);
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
