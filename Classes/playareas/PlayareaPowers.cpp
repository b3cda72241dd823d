/*
 * Runs the powers through nodes and flags kept here; the bar's fill action is itself the sign that
 * a timed power is active. createBar has to come first, because startBar and hideBar use its nodes
 * directly. Ending a timed power takes two calls: endEffect restores what the power changed, and
 * hideBar resets the display. The automatic find moves step by step instead, from recordSuperNova
 * through superNovaObject and endSuperNovaStep.
 */
#include "PlayareaPowers.h"

#include <limits>

#include "Globals.h"
#include "HUDLayer.h"
#include "NodeFactory.h"
#include "PlayareaFrame.h"
#include "action/Actions.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "scene/ParticleSystem.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

using lumen::Node;
using lumen::Vec2;

namespace {

// Steps of the automatic find.
constexpr int kSuperNovaSteps = 4;

}  // namespace

void PlayareaPowers::createBar(Node& playarea) {
  barFrame_ = NodeFactory::spriteOrEmpty("Progress1.png", lumen::Size(170, 28));
  barFrame_->setPosition(NodeFactory::point(92, 96));
  NodeFactory::setStandardScale(barFrame_);
  playarea.addChild(barFrame_, PlayareaFrame::kPowerBarZ);
  barFrame_->setVisible(false);

  bar_ = NodeFactory::progressBar("Progress2.png");
  const lumen::Size size = barFrame_->getContentSize();
  bar_->setPosition(size.width / 2, size.height / 2);
  // As a child of the frame, the bar shows and hides with it, so only the frame's visibility is
  // switched.
  barFrame_->addChild(bar_);

  particle_ = NodeFactory::particle("OnPowerAlways.plist");
  // Parked far off the screen until a power runs.
  particle_->setPosition(566565, 65656);
  NodeFactory::setStandardScale(particle_);
  playarea.addChild(particle_, PlayareaFrame::kPowerBarZ);
  particle_->setVisible(false);
}

bool PlayareaPowers::isRunning() const {
  return bar_ && bar_->numberOfRunningActions() > 0;
}

void PlayareaPowers::startBar(Vec2 button, std::function<void(Node*)> ended) {
  barFrame_->setVisible(true);
  particle_->setVisible(true);
  particle_->setPosition(button);
  NodeFactory::setPercentage(bar_, 0);
  // The callback follows the fill in one sequence, so stopping the bar's actions early also drops
  // the call to `ended`.
  bar_->runAction(lumen::Sequence::create({
      lumen::ProgressFromTo::create(PlayareaFrame::kPowerSeconds, 0, 100),
      lumen::CallFuncN::create(std::move(ended)),
  }));
}

void PlayareaPowers::hideBar() {
  NodeFactory::stopAllEffects();
  barFrame_->setVisible(false);
  NodeFactory::setPercentage(bar_, 0);
  particle_->setVisible(false);
}

std::vector<Node*> PlayareaPowers::pulse(const std::vector<Node*>& asked, size_t limit, float pulse) {
  const float sx = NodeFactory::scaleX(), sy = NodeFactory::scaleY();
  std::vector<Node*> pulsing;
  for (Node* object : asked) {
    if (pulsing.size() >= limit) break;
    // Clearing earlier actions keeps two pulses from fighting over the scale, and a turn cut short
    // would otherwise leave the object tilted.
    object->stopAllActions();
    object->setRotation(0);
    // The factors include the standard scale: with sx 0.5 and pulse 1.2 the width swings between
    // 0.6 and 0.5 every 0.3 s.
    object->runAction(lumen::RepeatForever::create(lumen::Sequence::create(
        {lumen::ScaleTo::create(0.15f, pulse * sx, pulse * sy), lumen::ScaleTo::create(0.15f, sx, sy)})));
    pulsing.push_back(object);
  }
  return pulsing;
}

void PlayareaPowers::freeze(HUDLayer& hud) {
  if (lumen::ParticleSystem* particle = hud.timerParticle) {
    // A pending hide of the extra-time power must not end the freeze early.
    particle->stopAllActions();
    particle->setVisible(true);
    NodeFactory::restartParticle(particle);
  }
  // Outside the particle check, so the unit is spent even when the HUD has no timer particle.
  gameConfig::AddPower(4, -1);
}

void PlayareaPowers::extraTime(HUDLayer& hud) {
  const int full = gameConfig::timerValueInSeconds(currentBunch, currentLevel);
  // With a full time of 300, 280 s left becomes 300 by adding 20, while 281 or more is set
  // straight to 300.
  hud.secondsLeft = hud.secondsLeft < full - 19 ? hud.secondsLeft + 20 : full;
  hud.showClock();
  if (lumen::ParticleSystem* particle = hud.timerParticle) {
    // The clock also stands still while the particle shows.
    particle->stopAllActions();
    particle->setVisible(true);
    NodeFactory::restartParticle(particle);
    particle->runAction(lumen::Sequence::create({lumen::DelayTime::create(1.5f), lumen::Hide::create()}));
  }
  gameConfig::AddPower(6, -1);
}

void PlayareaPowers::endEffect(int power, const std::vector<Node*>& asked, HUDLayer* hud) {
  if (power == 2 || power == 3) {
    // The pulse repeats forever and may be stopped mid-swing, so the scale has to be put back as
    // well.
    for (Node* object : asked) {
      object->stopAllActions();
      NodeFactory::setStandardScale(object);
    }
  } else if (power == 4 && hud && hud->timerParticle) {
    hud->timerParticle->setVisible(false);
  }
}

void PlayareaPowers::recordSuperNova(const std::vector<int>& objects, Vec2 touch) {
  superNovaObjects.clear();
  auto& store = lumen::UserDefault::instance();
  for (int object : objects) {
    superNovaObjects.push_back(object);
    // The size after the push is the step number, so keys start at 1: objects 7 and 3 go under
    // steps 1 and 2. Entries from a longer earlier use are not erased, which is why
    // superNovaObject checks the step against the list.
    store.setIntegerForKey(StoreKey::superNova(static_cast<int>(superNovaObjects.size())), object);
    store.flush();
  }
  superNovaStepNumber = 1;
  superNovaRunning = true;
  superNovaTouch = touch;
}

std::optional<int> PlayareaPowers::superNovaObject(int step) const {
  // Steps beyond the objects recorded by this use serve nothing.
  if (step < 1 || step > static_cast<int>(superNovaObjects.size())) return std::nullopt;
  return gameConfig::StoredInteger(StoreKey::superNova(step), 0, std::numeric_limits<int>::max());
}

bool PlayareaPowers::endSuperNovaStep(int step) {
  // The sequence always has four steps, even with fewer objects: with two recorded, steps 3 and 4
  // still pass but serve nothing.
  if (step < kSuperNovaSteps) {
    superNovaStepNumber = step + 1;
    return false;
  }
  superNovaStepNumber = 1;
  superNovaRunning = false;
  return true;
}
