#include "LettersPlayarea.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "HUDLayer.h"
#include "NodeFactory.h"
#include "PlayareaHelp.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "base/Random.h"
#include "data/UserDefault.h"
#include "scene/Label.h"
#include "scene/Sprite.h"

using lumen::Node;
using lumen::Vec2;

namespace {

// A letter whose picture is missing still has a findable area of this size.
constexpr lumen::Size kLetterFallback(64, 64);
constexpr float kFadeSeconds = 0.8f;
constexpr float kTouchPauseAfterFind = 0.5f;
// A highlighted letter pulses to this much of its scale.
constexpr float kPulseScale = 1.25f;
constexpr float kPulseSeconds = 0.15f;
// The centre of the card under the word, design units.
constexpr lumen::Vec2 kCardPoint(120, 480);
// Letters that powers 2 and 3 highlight.
constexpr size_t kPulseLetters[2] = {2, 4};

std::string picture(const char* pattern, int bunch, int letter) {
  char name[96];
  std::snprintf(name, sizeof name, pattern, bunch, letter);
  return name;
}

const char* tableName(GameType table) {
  switch (table) {
    case GameType::FindByName:
      return "FindByName";
    case GameType::FindByNumber:
      return "FindByNumber";
    default:
      return "SimpleHiddenObject";
  }
}

}  // namespace

bool LettersPlayarea::init(WeakNodeRef<HUDLayer>& hudGlobal) {
  reportScreenView(mode_.screenName);

  resetFinds();
  powers().superNovaStepNumber = 1;
  // Each letter the automatic find serves pauses touches for half a second, as a tapped one does.
  powers().superNovaHoldsTouches = false;
  setKeypadEnabled(false);
  setTouchEnabled(true);
  letterCount_ = gameConfig::noOfObjectInBunch(currentBunch, mode_.table);
  decoyCount_ = gameConfig::noOfObjectInBunch(currentBunch, GameType::SimpleHiddenObject);

  word_ = wordInPlay(wordOfCase(currentBunch));
  ObjectToFind = static_cast<int>(word_.size());

  createHud(hudGlobal);
  if (mode_.rushOverlay) createRushOverlay();
  createObjectLayer();
  createBackground();
  placeDecoys();
  placeLetters();
  createLetterLabels();
  layOutLetters();
  createPowerBar();
  createCaseFigure();

  rewardCountdown_ = kRewardCountdownStart;
  scheduleUpdate();
  schedule([this](float) { Timer(); }, "Timer", 1.0f);
  // Only the last letter's coin completes the level: one without letters (logged above) plays on until
  // its clock runs out.
  openHelpCard();
  createAmbientAnimations();
  startViewSqueeze();
  scheduleKeypadEnable();
  return true;
}

std::string_view LettersPlayarea::wordInPlay(std::string_view word) const {
  // Only letters that both the word and the table know are in play: the pictures show the word's
  // letters, and the labels must never be read past the word.
  const int inPlay = std::max(0, std::min(letterCount_, static_cast<int>(word.size())));
  if (word.empty())
    LUMEN_ERROR(
        "case %d has no word for level %d: nothing to find, the level cannot be completed and ends "
        "when the clock runs out",
        currentBunch, mode_.level);
  else if (inPlay == 0)
    LUMEN_ERROR(
        "case %d: the %s table lists no letters of \"%.*s\": nothing to find, the level cannot be "
        "completed and ends when the clock runs out",
        currentBunch, tableName(mode_.table), static_cast<int>(word.size()), word.data());
  else if (letterCount_ != static_cast<int>(word.size()))
    LUMEN_ERROR("case %d: the %s table lists %d letters but \"%.*s\" has %zu; %d are in play", currentBunch,
                tableName(mode_.table), letterCount_, static_cast<int>(word.size()), word.data(), word.size(),
                inPlay);
  return word.substr(0, static_cast<size_t>(inPlay));
}

void LettersPlayarea::placeDecoys() {
  // Every object of the case is drawn; none of them can be found here.
  for (int i = 1; i <= decoyCount_; ++i) {
    lumen::Sprite* decoy = NodeFactory::sprite(picture("View%d_Hideen_Object_%d.png", currentBunch, i));
    if (!decoy) continue;
    decoy->setPosition(gameConfig::PositionOfObject(currentBunch, i, GameType::SimpleHiddenObject));
    NodeFactory::setStandardScale(decoy);
    objectLayer()->addChild(decoy);
  }
}

void LettersPlayarea::placeLetters() {
  letterObjects_.clear();
  for (int i = 1; i <= static_cast<int>(word_.size()); ++i) {
    lumen::Sprite* letter =
        NodeFactory::spriteOrEmpty(picture(mode_.picturePattern, currentBunch, i), kLetterFallback);
    letter->setPosition(gameConfig::PositionOfObject(currentBunch, i, mode_.table));
    NodeFactory::setStandardScale(letter);
    letter->setTag(i);
    objectLayer()->addChild(letter);
    letterObjects_.push_back(letter);
  }
}

void LettersPlayarea::createLetterLabels() {
  // The word stands on a card of the HUD column, so both its pale and its found letters read.
  NodeFactory::placed(this, "Letters_Card.png", kCardPoint.x, kCardPoint.y, kLetterZ);
  nameLetters_.clear();
  for (char c : word_) {
    lumen::Label* label = NodeFactory::label(std::string(1, c), kLetterFontSize, mode_.colour,
                                             TextAlign::Center, 0, kLetterFont);
    // The letters start scattered; the mode's layout then puts them in their places.
    const float x = static_cast<float>(lumen::Random::next() & 1023u);
    const float y = static_cast<float>(lumen::Random::next() % 768u);
    label->setPosition(x, y);
    NodeFactory::setStandardScale(label);
    addChild(label, kLetterZ);
    nameLetters_.push_back(label);
  }
}

void LettersPlayarea::openHelpCard() {
  auto& store = lumen::UserDefault::instance();
  if (!store.getBoolForKey(mode_.helpKey)) return;
  stopTimer = true;
  store.setBoolForKey(mode_.helpKey, false);
  store.flush();
  // Made while the scene is being built, this pause ends when the scene starts running: under the
  // card only stopTimer holds the clock, and the reward keeps falling.
  PauseAllActionsAndScheduler();
  if (PlayareaHelp* card = PlayareaHelp::create(mode_.level)) {
    addPopup(card, kHelpCardTag);
  } else {
    LUMEN_WARN("no help card for level %d; the clock runs", mode_.level);
    stopTimer = false;
  }
}

// The reward ------------------------------------------------------------------------------------------

void LettersPlayarea::Timer() {
  const int t = --rewardCountdown_;
  const int full = gameConfig::coinValueOfCustomerTimerLevel(1);
  const int reduced = gameConfig::coinValueOfCustomerTimerLevel(2);
  const int least = gameConfig::coinValueOfCustomerTimerLevel(3);
  // Each reward level is also the countdown value at which the next lower one takes over.
  if (reduced <= t && t < full)
    reward_ = full;
  else if (least <= t && t < reduced)
    reward_ = reduced;
  else
    reward_ = least;
}

// Finds ----------------------------------------------------------------------------------------------

bool LettersPlayarea::isFound(int letter) const {
  if (letter < 1 || letter > lettersInPlay()) return false;
  return letterObjects_[static_cast<size_t>(letter - 1)]->getRotation() != 0;
}

void LettersPlayarea::findAt(Vec2 scenePoint) {
  for (int i = 1; i <= lettersInPlay(); ++i) {
    lumen::Sprite* letter = letterObjects_[static_cast<size_t>(i - 1)];
    if (isFound(i) || !letter->getBoundingBox().containsPoint(scenePoint)) continue;
    SoundOffPower();
    NodeFactory::playEffect("object tap sparkle.mp3");
    NodeFactory::burst(objectLayer(), "ObjectFindSuccess.plist", letter->getPosition());
    markFound(i, touchLocation(), touchPoint.y);
    return;
  }
}

void LettersPlayarea::markFound(int letter, Vec2 coinStart, float touchY) {
  lumen::Sprite* object = letterObjects_[static_cast<size_t>(letter - 1)];
  flyCoin(coinStart, touchY, reward_);
  if (Node* highlight = objectLayer()->getChildByTag(highlightTag(object->getPosition())))
    highlight->removeFromParentAndCleanup(true);
  if (mode_.stopsActionsOnFind) object->stopAllActions();
  object->runAction(lumen::Sequence::create({lumen::FadeOut::create(kFadeSeconds), lumen::Hide::create()}));
  object->setRotation(1);

  lumen::Label* label = nameLetters_[static_cast<size_t>(letter - 1)];
  label->setColor(kFoundColour);
  label->setVisible(true);

  pauseTouches();
  countFind();
  if (hud()) hud()->ChangeClientStatus(getFoundCount());
}

void LettersPlayarea::pauseTouches() {
  setTouchEnabled(false);
  scheduleOnce([this](float) { Touch_On(); }, kTouchPauseAfterFind, "Touch_On");
}

// Powers ---------------------------------------------------------------------------------------------

int LettersPlayarea::highlightTag(Vec2 point) const {
  return static_cast<int>(point.x) * 100;
}

std::vector<Node*> LettersPlayarea::objectsAskedFor() {
  // A letter found a moment ago is still fading; it is no longer asked for.
  std::vector<Node*> asked;
  for (int i = 1; i <= lettersInPlay(); ++i) {
    lumen::Sprite* letter = letterObjects_[static_cast<size_t>(i - 1)];
    if (letter->isVisible() && !isFound(i)) asked.push_back(letter);
  }
  return asked;
}

std::vector<Node*> LettersPlayarea::placedObjects() {
  return std::vector<Node*>(letterObjects_.begin(), letterObjects_.end());
}

std::vector<Node*> LettersPlayarea::enteredObjects() {
  return placedObjects();
}

void LettersPlayarea::usePower(int id) {
  if (id != 2 && id != 3) {
    PlayareaFrame::usePower(id);
    return;
  }
  NodeFactory::playEffect("Other button.mp3");
  if (openShopIfEmpty(id)) return;
  pulseLetters(id, kPulseLetters[id - 2]);
}

void LettersPlayarea::pulseLetters(int id, size_t limit) {
  NodeFactory::playEffect("1 to 6 buttons effect sparkle.mp3");
  // The rotation is the found mark, so nothing is reset before the pulse starts.
  const float mean = (NodeFactory::scaleX() + NodeFactory::scaleY()) / 2;
  size_t count = 0;
  for (Node* letter : objectsAskedFor()) {
    if (count++ >= limit) break;
    letter->runAction(lumen::RepeatForever::create(lumen::Sequence::create(
        {lumen::ScaleTo::create(kPulseSeconds, kPulseScale * mean, kPulseScale * mean),
         lumen::ScaleTo::create(kPulseSeconds, mean, mean)})));
    PowerParticleOfObject(letter->getPosition(), 2);
  }
  startPowerBar(id);
  gameConfig::AddPower(id, -1);
}

void LettersPlayarea::serveSuperNovaObject(int letter) {
  if (mode_.soundBeforeLookup) NodeFactory::playEffect("object tap sparkle.mp3");
  if (letter < 1 || letter > lettersInPlay() || isFound(letter)) {
    LUMEN_LOG("automatic find: letter %d is not in play or already found; nothing to serve", letter);
    return;
  }
  if (!mode_.soundBeforeLookup) NodeFactory::playEffect("object tap sparkle.mp3");
  lumen::Sprite* object = letterObjects_[static_cast<size_t>(letter - 1)];
  NodeFactory::burst(objectLayer(), "ObjectFindSuccess.plist", object->getPosition());
  // The coin starts where the letter is on the screen; the touch that started the power times it.
  markFound(letter, objectLayer()->convertToWorldSpace(object->getPosition()), powers().superNovaTouch.y);
  if (getFoundCount() == objectsToComplete()) {
    // The last letter: the remaining steps have nothing to do.
    setTouchEnabled(false);
    unschedule("SuperNova");
    powers().superNovaStepNumber = 1;
    scheduleOnce([this](float) { level_completed_called(); }, 1.0f, "level_completed_called");
  }
}
