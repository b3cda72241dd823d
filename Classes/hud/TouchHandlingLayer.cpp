/*
 * Counts taps that end inside the scene band and shows a timed warning once a run is long enough.
 * Each counted tap restarts a delay on the layer that clears the count, while the warning, built
 * hidden at construction, is timed by actions on its backdrop.
 */
#include "TouchHandlingLayer.h"

#include "NodeFactory.h"
#include "OrlMultiLanguageString.h"
#include "action/Actions.h"
#include "core/Touch.h"
#include "scene/Label.h"
#include "scene/Menu.h"
#include "scene/Scene.h"

namespace {
// Taps count only inside the scene band, between the power buttons' row and the top bar.
constexpr float kBandBottom = 200;
constexpr float kBandTop = 730;
constexpr float kQuickTapGap = 0.3f;
}  // namespace

TouchHandlingLayer::TouchHandlingLayer() {
  setTouchEnabled(true);
  createActor();
  tapCount = 0;
}

TouchHandlingLayer* TouchHandlingLayer::create() {
  auto* layer = new TouchHandlingLayer();
  layer->autorelease();
  return layer;
}

lumen::Scene* TouchHandlingLayer::scene() {
  auto* scene = lumen::Scene::create();
  scene->addChild(create());
  return scene;
}

void TouchHandlingLayer::createActor() {
  backdropItem = NodeFactory::imageItem("Complete_PopupBg.png", {}, NodeFactory::windowSize());
  NodeFactory::setStandardScale(backdropItem);
  backdropMenu = NodeFactory::menuWith(backdropItem, NodeFactory::windowCentre());
  addChild(backdropMenu);

  lumen::Label* warning =
      NodeFactory::label(OrlMultiLanguageString("Don't rush! Take your time and look carefully."), 30, kCream,
                         TextAlign::Center, backdropItem->getContentSize().width * 0.8f);
  warning->setPosition(backdropItem->getContentSize().width / 2, backdropItem->getContentSize().height / 2);
  backdropItem->addChild(warning);

  backdropMenu->setEnabled(false);
  backdropMenu->setVisible(false);
}

bool TouchHandlingLayer::isWarningShown() const {
  return backdropMenu->isVisible() && backdropMenu->isEnabled();
}

void TouchHandlingLayer::HideImage() {
  backdropMenu->setEnabled(false);
  backdropMenu->setVisible(false);
}

void TouchHandlingLayer::touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  if (touches.empty()) return;
  // Taps that a popup of the play area keeps from the scene are not the player rushing.
  if (popupOpen_ && popupOpen_()) return;
  // Only the first touch of the event is looked at, so two fingers lifted together add one tap.
  const lumen::Vec2 p = convertTouchToNodeSpace(touches.front());
  // A tap outside the band neither counts nor restarts the delay, so the current run still expires
  // on time.
  if (p.y < NodeFactory::point(0, kBandBottom).y || p.y > NodeFactory::point(0, kBandTop).y) return;

  ++tapCount;
  // Drops the reset left by the previous tap, which would otherwise clear the count mid-run. The
  // fades run on backdropItem, so they go on.
  stopAllActions();
  runAction(lumen::Sequence::create(
      {lumen::DelayTime::create(kQuickTapGap), lumen::CallFunc::create([this] { ResetCount(); })}));

  // Equality keeps a ninth tap of the same run from starting the fades again.
  if (tapCount == kTapsForWarning) {
    backdropMenu->setEnabled(true);
    backdropMenu->setVisible(true);
    // Both actions start together, so the 2.0 s delay includes the 0.1 s fade-in.
    backdropItem->runAction(lumen::FadeIn::create(0.1f));
    backdropItem->runAction(
        lumen::Sequence::create({lumen::DelayTime::create(2.0f), lumen::FadeOut::create(0.3f),
                                 lumen::CallFunc::create([this] { HideImage(); })}));
  }
}
