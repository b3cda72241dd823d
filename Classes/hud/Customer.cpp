/*
 * Builds a client's card and runs the countdown that lowers its reward. create() makes the card,
 * with or without its picture, and then initOptions() adds the character, coins and label as
 * children and starts a one-second schedule. Each tick() picks a stage from the remaining count
 * and stores the reward, which getCoin() hands to the level when the client is served.
 */
#include "Customer.h"

#include <cstdio>

#include "NodeFactory.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "base/Random.h"
#include "gameConfig.h"
#include "scene/Label.h"
#include "scene/SkeletonAnimation.h"

namespace {

constexpr const char* kTick = "Customer::tick";
constexpr const char* kCardPicture = "SIngle_Customer_Box.png";
// The card's size in the shipped pictures; used when the picture is missing.
constexpr lumen::Size kCardFallback(200, 90);

struct Character {
  const char* json;
  const char* atlas;
  // Kept per character because the four do not all use the same name for their opening animation.
  const char* firstAnimation;
};

constexpr Character kCharacters[4] = {
    {"Character_1.json", "Character_1.atlas", "idle"},
    {"character_2.json", "character_2.atlas", "animation"},
    {"Character_3.json", "Character_3.atlas", "idle"},
    {"character_4.json", "character_4.atlas", "idal"},
};

std::string money(int value) {
  char text[24];
  std::snprintf(text, sizeof text, "$%d", value);
  return text;
}

}  // namespace

Customer* Customer::create() {
  auto* customer = new Customer();
  if (!customer->initWithFile(kCardPicture, lumen::Rect())) {
    LUMEN_ERROR("customer card \"%s\" is missing; the client is shown without its card", kCardPicture);
    customer->initWithTexture(nullptr, lumen::Rect());
    // initOptions() places the character at a quarter of the card's width, so the empty card needs
    // a size: 200 wide puts it at 50.
    customer->setContentSize(kCardFallback);
  }
  customer->autorelease();
  customer->initOptions();
  customer->addEvents();
  return customer;
}

void Customer::initOptions() {
  // The low two bits give 0 to 3, which matches the four table entries; a different table size
  // needs a different way to pick.
  const Character& character = kCharacters[lumen::Random::next() & 3];
  if (lumen::SkeletonAnimation* skeleton = NodeFactory::skeleton(character.json, character.atlas, 1.0f)) {
    NodeFactory::setAnimation(skeleton, 1, character.firstAnimation, true);
    skeleton->setPosition(getContentSize().width * 0.25f, NodeFactory::point(0, 3).y);
    NodeFactory::setStandardScale(skeleton, 0.8f);
    addChild(skeleton);
    // Now and then the character plays its second idle animation.
    for (int round = 0; round < 29; ++round) {
      // Everything is queued on track 1 behind the opening animation: 29 rounds of three make 87
      // entries.
      NodeFactory::addAnimation(skeleton, 1, "Idle", false, 0);
      NodeFactory::addAnimation(skeleton, 1, "Idle", false, 0);
      NodeFactory::addAnimation(skeleton, 1, "Idle_Eb", false, 0);
    }
  }

  constexpr float kCoinX[3] = {90, 115, 140};
  for (int i = 0; i < 3; ++i) {
    coinIcons[i] = NodeFactory::sprite("Playarea_Coin.png");
    // A missing picture leaves a null slot, which is why tick() tests the icons before shrinking
    // them.
    if (!coinIcons[i]) continue;
    coinIcons[i]->setPosition(NodeFactory::point(kCoinX[i], 20));
    addChild(coinIcons[i]);
  }

  valueLabel = NodeFactory::label(money(kStartValue), 17, lumen::Color3B(82, 38, 4));
  valueLabel->setPosition(NodeFactory::point(175, 20));
  addChild(valueLabel);
  countdown = kStartValue;
  coinValue = kStartValue;
  schedule([this](float) { tick(); }, kTick, 1.0f);
}

void Customer::showValue(int value) {
  coinValue = value;
  NodeFactory::setText(valueLabel, money(value));
}

void Customer::tick() {
  // The configured values serve both as rewards and as limits on the count. With stages of 45, 30
  // and 15, a count of 44 pays 45, 29 pays 30 and 14 pays 15. The first stage must be above 44,
  // the first count seen here, or the last branch is taken at once.
  const int t = --countdown;
  // Read every tick: the stages are the configuration's.
  const int full = gameConfig::coinValueOfCustomerTimerLevel(1);
  const int reduced = gameConfig::coinValueOfCustomerTimerLevel(2);
  const int minimum = gameConfig::coinValueOfCustomerTimerLevel(3);
  if (reduced <= t && t < full) {
    showValue(full);
  } else if (minimum <= t && t < reduced) {
    showValue(reduced);
    // This repeats on every tick of the stage; after the first, the icon is already at zero.
    if (coinIcons[2]) coinIcons[2]->runAction(lumen::ScaleTo::create(0.15f, 0));
  } else {
    showValue(minimum);
    if (coinIcons[1]) coinIcons[1]->runAction(lumen::ScaleTo::create(0.15f, 0));
    // The last stage is final: the countdown stops and the client keeps paying the minimum.
    unschedule(kTick);
  }
}
