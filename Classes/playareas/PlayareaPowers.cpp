/*
 * Runs the six powers on the frame's scene and HUD. A touch on a button goes from startFromTouch
 * to the frame's usePower; use checks the stock and picks the effect. Powers 2 to 5 also start the
 * bar, whose action tells the frame when their time is over, and until then no touch starts
 * another power. The hint and the extra time act at once, without the bar. createBar must run
 * first, as the bar and particle pointers are null until then.
 */
#include "PlayareaPowers.h"

#include <limits>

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

// The timer's key: superNova schedules under it and the last superNovaStep unschedules by it, so
// both must use the same text.
constexpr const char* kSuperNova = "SuperNova";

}  // namespace

void PlayareaPowers::createBar() {
  barFrame_ = NodeFactory::spriteOrEmpty("Progress1.png", lumen::Size(170, 28));
  barFrame_->setPosition(NodeFactory::point(92, 96));
  NodeFactory::setStandardScale(barFrame_);
  frame_.addChild(barFrame_, PlayareaFrame::kPowerBarZ);
  barFrame_->setVisible(false);

  bar_ = NodeFactory::progressBar("Progress2.png");
  const lumen::Size size = barFrame_->getContentSize();
  // The bar is a child of its frame, so it sits at half the frame's size, (85, 14) for 170 by 28,
  // and shows and hides with it.
  bar_->setPosition(size.width / 2, size.height / 2);
  barFrame_->addChild(bar_);

  particle_ = NodeFactory::particle("OnPowerAlways.plist");
  // Parked far off the screen until a power runs.
  particle_->setPosition(566565, 65656);
  NodeFactory::setStandardScale(particle_);
  frame_.addChild(particle_, PlayareaFrame::kPowerBarZ);
  particle_->setVisible(false);
}

bool PlayareaPowers::isRunning() const {
  return bar_ && bar_->numberOfRunningActions() > 0;
}

void PlayareaPowers::startFromTouch() {
  HUDLayer* hud = frame_.hud();
  if (!hud || isRunning()) return;
  // The button boxes are in the HUD's space, so the touch is converted before the test; id 3 is
  // powerButtons[2].
  const Vec2 p = hud->convertToNodeSpace(frame_.touchLocation());
  for (int id = 1; id <= HUDLayer::kPowerCount; ++id) {
    if (!frame_.isPowerOffered(id)) continue;
    if (hud->powerButtons[id - 1]->getBoundingBox().containsPoint(p)) {
      frame_.usePower(id);
      return;
    }
  }
}

bool PlayareaPowers::openShopIfEmpty(int id) {
  if (gameConfig::getPowerValue(id) >= 1) return false;
  frame_.openShop(id);
  return true;
}

void PlayareaPowers::use(int id) {
  if (id == 1) {
    // The hint checks its stock before any sound.
    if (gameConfig::getPowerValue(1) < 1) {
      NodeFactory::playEffect("Other button.mp3");
      frame_.openShop(1);
      return;
    }
    hint();
    return;
  }
  NodeFactory::playEffect("Other button.mp3");
  // Past this line the stock is at least 1, so the effects below take one off without checking
  // again.
  if (openShopIfEmpty(id)) return;
  switch (id) {
    case 2:
      highlight(2, 2, 1.1f);
      break;
    case 3:
      highlight(3, SIZE_MAX, 1.1f);
      break;
    case 4:
      freeze();
      break;
    case 5:
      superNova();
      break;
    case 6:
      extraTime();
      break;
    default:
      break;
  }
}

void PlayareaPowers::startBar(int id) {
  barFrame_->setVisible(true);
  particle_->setVisible(true);
  HUDLayer* hud = frame_.hud();
  const Node* button = hud->powerButtons[id - 1];
  particle_->setPosition(frame_.convertToNodeSpace(hud->convertToWorldSpace(button->getPosition())));
  NodeFactory::setPercentage(bar_, 0);
  PlayareaFrame* frame = &frame_;
  // isRunning counts the bar's actions, so this sequence is also the lock against a second power.
  // It fills the bar from 0 to 100, then tells the frame which power ended.
  bar_->runAction(lumen::Sequence::create({
      lumen::ProgressFromTo::create(PlayareaFrame::kPowerSeconds, 0, 100),
      lumen::CallFuncN::create([frame, id](Node* node) { frame->StopPowerEffect(node, id); }),
  }));
}

void PlayareaPowers::hint() {
  NodeFactory::playEffect("sparkleshort.mp3");
  const std::vector<Node*> asked = frame_.objectsAskedFor();
  if (!asked.empty()) frame_.PowerParticleOfObject(asked.front()->getPosition(), 1);
  gameConfig::AddPower(1, -1);
}

void PlayareaPowers::highlight(int id, size_t limit, float pulse) {
  NodeFactory::playEffect("1 to 6 buttons effect sparkle.mp3");
  const float sx = NodeFactory::scaleX(), sy = NodeFactory::scaleY();
  size_t count = 0;
  for (Node* object : frame_.objectsAskedFor()) {
    // The count is compared before it grows: with a limit of 2, the first two objects pass and the
    // third ends the loop.
    if (count++ >= limit) break;
    // Earlier actions would fight the pulse, and an object stopped in mid-turn would stay tilted,
    // hence the reset to 0.
    object->stopAllActions();
    object->setRotation(0);
    object->runAction(lumen::RepeatForever::create(lumen::Sequence::create(
        {lumen::ScaleTo::create(0.15f, pulse * sx, pulse * sy), lumen::ScaleTo::create(0.15f, sx, sy)})));
    frame_.PowerParticleOfObject(object->getPosition(), 2);
  }
  startBar(id);
  gameConfig::AddPower(id, -1);
}

void PlayareaPowers::freeze() {
  startBar(4);
  // The clock stands still while this particle shows, so the freeze lasts until stop(4) hides it.
  if (lumen::ParticleSystem* particle = frame_.hud()->timerParticle) {
    // A pending hide of the extra-time power must not end the freeze early.
    particle->stopAllActions();
    particle->setVisible(true);
    NodeFactory::restartParticle(particle);
  }
  gameConfig::AddPower(4, -1);
}

void PlayareaPowers::superNova() {
  startBar(5);
  superNovaObjects.clear();
  auto& store = lumen::UserDefault::instance();
  for (Node* object : frame_.objectsAskedFor()) {
    superNovaObjects.push_back(object->getTag());
    // The size is read after the push, so the first tag is stored under number 1, matching the
    // step numbers.
    store.setIntegerForKey(StoreKey::superNova(static_cast<int>(superNovaObjects.size())), object->getTag());
    store.flush();
  }
  superNovaStepNumber = 1;
  superNovaRunning = true;
  frame_.SuperNova();
  PlayareaFrame* frame = &frame_;
  frame_.schedule([frame](float) { frame->SuperNova(); }, kSuperNova, 2.0f, 3, 2.0f);
  gameConfig::AddPower(5, -1);
  frame_.setTouchEnabled(false);
}

// A use takes four steps, however few objects were recorded. With two, steps 1 and 2 serve them
// and steps 3 and 4 only count, since their keys may still hold tags of an earlier use. Touches
// come back after step 4.
void PlayareaPowers::superNovaStep() {
  const int step = superNovaStepNumber;
  // Steps beyond the objects recorded by this use serve nothing.
  if (step >= 1 && step <= static_cast<int>(superNovaObjects.size()))
    frame_.serveSuperNovaObject(
        gameConfig::StoredInteger(StoreKey::superNova(step), 0, std::numeric_limits<int>::max()));
  if (step >= 4) {
    superNovaStepNumber = 1;
    superNovaRunning = false;
    frame_.unschedule(kSuperNova);
    frame_.setTouchEnabled(true);
  } else {
    superNovaStepNumber = step + 1;
  }
}

void PlayareaPowers::extraTime() {
  HUDLayer* hud = frame_.hud();
  const int full = gameConfig::timerValueInSeconds(currentBunch, currentLevel);
  // Adds 20 seconds without passing the full time: with 100 full, 70 becomes 90, while 80 and 81
  // both become 100.
  hud->secondsLeft = hud->secondsLeft < full - 19 ? hud->secondsLeft + 20 : full;
  hud->showClock();
  if (lumen::ParticleSystem* particle = hud->timerParticle) {
    // The clock also stands still while the particle shows.
    particle->stopAllActions();
    particle->setVisible(true);
    NodeFactory::restartParticle(particle);
    particle->runAction(lumen::Sequence::create({lumen::DelayTime::create(1.5f), lumen::Hide::create()}));
  }
  gameConfig::AddPower(6, -1);
}

void PlayareaPowers::stop(int power) {
  HUDLayer* hud = frame_.hud();
  if (power == 2 || power == 3) {
    for (Node* object : frame_.objectsAskedFor()) {
      object->stopAllActions();
      NodeFactory::setStandardScale(object);
    }
  } else if (power == 4 && hud && hud->timerParticle) {
    hud->timerParticle->setVisible(false);
  }
  lumen::Layer* layer = frame_.objectLayer();
  // sparkleAt tags a highlight by its point, so it is found again through the object's position,
  // which must not have changed since.
  for (Node* object : frame_.enteredObjects())
    if (Node* highlight = layer->getChildByTag(frame_.highlightTag(object->getPosition())))
      highlight->removeFromParentAndCleanup(true);
  NodeFactory::stopAllEffects();
  barFrame_->setVisible(false);
  NodeFactory::setPercentage(bar_, 0);
  particle_->setVisible(false);
}

void PlayareaPowers::sparkleAt(Vec2 point, int type) {
  if (type != 1 && type != 2) return;
  lumen::ParticleSystem* particle = NodeFactory::particle(type == 1 ? "RoundParticleWhenPowerApply.plist"
                                                                    : "RoundParticleWhenPowerApply2.plist");
  particle->setPosition(point);
  NodeFactory::setStandardScale(particle);
  if (type == 2) particle->setTag(frame_.highlightTag(point));
  frame_.objectLayer()->addChild(particle);
}

void PlayareaPowers::soundOff() {
  int highlighted = 0;
  for (Node* object : frame_.placedObjects())
    if (frame_.objectLayer()->getChildByTag(frame_.highlightTag(object->getPosition()))) ++highlighted;
  // With two highlights the sound plays on, with one it stops, and with none nothing happens.
  if (highlighted == 1) NodeFactory::stopAllEffects();
}
