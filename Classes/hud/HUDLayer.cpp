/*
 * Builds and refreshes the display over a play area: power buttons with their counts, coins,
 * countdown clock and served clients. The whole display is made in the constructor, which reads
 * the current bunch, level and ObjectToFind from globals, so these must be set before create().
 * After that, coins and power counts are polled each frame, the clock runs on a separate
 * one-second tick, and the client count changes only when the play area reports it. covers() lets
 * a caller ask whether a touch landed on the display.
 */
#include "HUDLayer.h"

#include <algorithm>
#include <cstdio>

#include "Globals.h"
#include "NodeFactory.h"
#include "OrlMultiLanguageString.h"
#include "base/Log.h"
#include "gameConfig.h"
#include "scene/Label.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::Sprite;
using lumen::Vec2;

namespace {

// Key of the one-second tick; schedule() and unschedule() must use the same one, or the clock
// could not be stopped.
constexpr const char* kClockTick = "Change_Clock_Time";

// Power buttons in two rows of three: powers 1-3 above, 4-6 below.
constexpr std::array<Vec2, HUDLayer::kPowerCount> kPowerButtonPoints = {
    {{50, 214}, {120, 214}, {190, 214}, {50, 140}, {120, 140}, {190, 140}}};

// The number of buttons the configuration asks for, never more than the HUD has.
int configuredPowers() {
  // The result bounds the loop in update() that indexes the button arrays. A negative setting
  // becomes 0, so that loop does nothing.
  return std::clamp(gameConfig::totalNoOfPower(), 0, HUDLayer::kPowerCount);
}

std::string number(int value) {
  return std::to_string(value);
}

}  // namespace

HUDLayer::HUDLayer() {
  setTouchEnabled(true);
  createActor();
}

HUDLayer* HUDLayer::create() {
  auto* hud = new HUDLayer();
  hud->autorelease();
  return hud;
}

lumen::Scene* HUDLayer::scene() {
  auto* scene = lumen::Scene::create();
  scene->addChild(create());
  return scene;
}

// Shows minutes and seconds within the hour: 125 gives "02 : 05", and so does 3725, as whole hours
// are dropped.
std::string HUDLayer::FormatClockTime(int seconds) {
  // A negative count cannot be shown as a time; it reads as 00 : 00.
  int s = std::max(seconds, 0);
  int minutes = (s % 3600) / 60;
  int rest = s % 60;
  char text[16];
  std::snprintf(text, sizeof text, "%02d : %02d", minutes, rest);
  return text;
}

void HUDLayer::createActor() {
  // Plain decoration may be missing, hence the null checks. Parts that carry children use
  // spriteOrEmpty() with a fallback size instead, so there is a node to attach to and a size to
  // lay out by.
  bottomPanel = NodeFactory::placed(this, "BottomPanel.png", 120, 284);
  if (bottomPanel) bottomPanel->setRotation(90);
  bottomPanel2 = NodeFactory::placed(this, "BottomPanel2.png", 120, 390);
  if (bottomPanel2) bottomPanel2->setRotation(90);

  // A mismatch is only logged. All buttons are still built, and those beyond the configured number
  // keep the count they get here, since update() skips them.
  if (gameConfig::totalNoOfPower() != kPowerCount)
    LUMEN_WARN("the configuration lists %d powers; the HUD shows its %d power buttons",
               gameConfig::totalNoOfPower(), kPowerCount);
  // Powers count from 1 and the arrays from 0: power 4 uses index 3, the point (50, 140) and the
  // picture Power_4.png.
  for (int i = 1; i <= kPowerCount; ++i) {
    Sprite* button = NodeFactory::spriteOrEmpty("Power_Circle_Big.png", lumen::Size(66, 66));
    NodeFactory::setStandardScale(button);
    button->setPosition(NodeFactory::point(kPowerButtonPoints[i - 1].x, kPowerButtonPoints[i - 1].y));
    addChild(button);
    powerButtons[i - 1] = button;

    // Children are placed in the button's own unscaled space. With the 66 by 66 fallback the
    // picture sits at (33, 33) and the badge near (51, 57), towards the upper right corner.
    const lumen::Size size = button->getContentSize();
    if (Sprite* picture = NodeFactory::sprite("Power_" + number(i) + ".png")) {
      picture->setPosition(size.width / 2, size.height / 2);
      button->addChild(picture);
    }
    // The count badge holds the count label, so the label's grandparent is its button.
    Sprite* badge = NodeFactory::spriteOrEmpty("Power_Circle_Small.png", lumen::Size(24, 24));
    badge->setPosition(size.width / 1.3f, size.height / 1.15f);
    button->addChild(badge);
    lumen::Label* count =
        NodeFactory::label(number(gameConfig::getPowerValue(i)), 14, kCream, TextAlign::Right);
    count->setPosition(badge->getContentSize().width / 2, badge->getContentSize().height / 2);
    badge->addChild(count);
    powerCountLabels[i - 1] = count;
  }

  coinPanel = NodeFactory::spriteOrEmpty("PauseButton_Coin_Bg.png", lumen::Size(160, 50));
  NodeFactory::setStandardScale(coinPanel);
  coinPanel->setPosition(NodeFactory::point(877, 741));
  addChild(coinPanel);

  pauseButton = NodeFactory::spriteOrEmpty("Pause_Button.png", lumen::Size(100, 100));
  NodeFactory::setStandardScale(pauseButton, 0.4f);
  pauseButton->setPosition(NodeFactory::point(980, 743));
  addChild(pauseButton);

  const lumen::Size panel = coinPanel->getContentSize();
  coinLabel = NodeFactory::label("0", 25, kCream, TextAlign::Center);
  coinLabel->setPosition(panel.width / 2.6f, panel.height / 1.95f);
  coinPanel->addChild(coinLabel);
  if (Sprite* coin = NodeFactory::sprite("Playarea_Coin.png")) {
    coin->setPosition(panel.width * 0.125f, panel.height / 1.9f);
    coinPanel->addChild(coin);
  }

  timerBox = NodeFactory::spriteOrEmpty("Timer_Bg.png", lumen::Size(260, 50));
  NodeFactory::setStandardScale(timerBox);
  timerBox->setPosition(NodeFactory::point(567, 741));
  addChild(timerBox);
  const lumen::Size box = timerBox->getContentSize();
  if (Sprite* icon = NodeFactory::sprite("HUDLayerTimerIcon.png")) {
    icon->setPosition(box.width / 2.3f, box.height / 1.9f);
    timerBox->addChild(icon);
  }
  // The starting time is read once, here; later changes to the level's configuration or to
  // currentLevel do not reach a running clock.
  secondsLeft = gameConfig::timerValueInSeconds(currentBunch, currentLevel);
  timerLabel = NodeFactory::label(FormatClockTime(secondsLeft), 25, kCream, TextAlign::Center);
  timerLabel->setPosition(box.width / 1.5f, box.height / 1.95f);
  timerBox->addChild(timerLabel);

  // Starts hidden because the clock stands still while this particle is visible. If it cannot be
  // loaded, timerParticleVisible() reports false and the clock simply runs.
  timerParticle = NodeFactory::particle("OnTimerParticle.plist");
  if (timerParticle) {
    NodeFactory::setStandardScale(timerParticle);
    timerParticle->setPosition(NodeFactory::point(615, 741));
    timerParticle->setVisible(false);
    addChild(timerParticle);
  }

  clientsBox = NodeFactory::placed(this, "CustomerNo_Bg.png", 124, 741);

  char text[128];
  // Placeholder text; ChangeClientStatus(0) below replaces it with the real total.
  std::snprintf(text, sizeof text, "%s: 0/15", OrlMultiLanguageString("Clients"));
  clientsLabel = NodeFactory::label(text, 25, kCream, TextAlign::Center);
  NodeFactory::setStandardScale(clientsLabel);
  clientsLabel->setPosition(NodeFactory::point(120, 741));
  addChild(clientsLabel);
  ChangeClientStatus(0);

  playareaFrame = NodeFactory::placed(this, "Playarea_Bg_Frame.png", 512, 384);

  scheduleUpdate();
  schedule([this](float) { Change_Clock_Time(); }, kClockTick, 1.0f);
}

// The total is ObjectToFind at the time of the call, so 3 served of 10 ends in ": 3/10". A long
// translation is cut to fit the prefix buffer, which leaves room in the second buffer for both
// numbers.
void HUDLayer::ChangeClientStatus(int served) {
  char prefix[96];
  std::snprintf(prefix, sizeof prefix, "%s: ", OrlMultiLanguageString("Clients"));
  char text[160];
  std::snprintf(text, sizeof text, "%s%d/%d", prefix, served, ObjectToFind);
  NodeFactory::setText(clientsLabel, text);
}

void HUDLayer::showClock() {
  NodeFactory::setText(timerLabel, FormatClockTime(secondsLeft));
}

bool HUDLayer::timerParticleVisible() const {
  return timerParticle && timerParticle->isVisible();
}

// A tick that falls while the clock is held is skipped, not made up later. Starting from 2, the
// ticks show 1, then 0, and the third one finds 0 and ends the schedule.
void HUDLayer::Change_Clock_Time() {
  if (stopTimer || timerParticleVisible()) return;
  if (secondsLeft > 0) {
    --secondsLeft;
    showClock();
    return;
  }
  // The clock has run out: it shows zero and never runs again in this HUD.
  secondsLeft = 0;
  showClock();
  unschedule(kClockTick);
}

// Polling means that code which spends coins or powers need not notify the display; the new values
// appear on the next frame.
void HUDLayer::update(float) {
  NodeFactory::setText(coinLabel, number(gameConfig::CurrentCoinValue()));
  const int powers = configuredPowers();
  for (int i = 1; i <= powers; ++i) {
    // The single-object mode owns the look of powers 2 and 3.
    if (currentLevel == 5 && (i == 2 || i == 3)) continue;
    const int count = gameConfig::getPowerValue(i);
    NodeFactory::setText(powerCountLabels[i - 1], number(count));
    // A used-up power is only dimmed. It stays visible, so covers() still counts it as part of the
    // display.
    powerButtons[i - 1]->setOpacity(count > 0 ? 255 : 150);
  }
}

bool HUDLayer::covers(lumen::Vec2 location) const {
  // The boxes of the children are in this layer's space, so the point must be converted before it
  // is compared.
  const lumen::Vec2 p = convertToNodeSpace(location);
  const auto on = [&p](const lumen::Node* node) {
    return node && node->isVisible() && node->getBoundingBox().containsPoint(p);
  };
  // playareaFrame is not listed, so a touch that hits nothing but the frame does not count as on
  // the display.
  for (const lumen::Node* node :
       {static_cast<const lumen::Node*>(bottomPanel), static_cast<const lumen::Node*>(bottomPanel2),
        static_cast<const lumen::Node*>(coinPanel), static_cast<const lumen::Node*>(pauseButton),
        static_cast<const lumen::Node*>(timerBox), static_cast<const lumen::Node*>(clientsBox)})
    if (on(node)) return true;
  for (const lumen::Sprite* button : powerButtons)
    if (on(button)) return true;
  return false;
}
