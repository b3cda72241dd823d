/*
 * Builds the popup of a lost level in its constructor and refreshes the coin total every frame.
 * With no rating to land, the star shadows are plain sprites without actions. Both buttons and the
 * Back key leave through the shared PopupLayer helpers.
 */
#include "LevelFailed.h"

#include "Globals.h"
#include "HUDLayer.h"
#include "PlayareaFrame.h"
#include "core/Director.h"
#include "gameConfig.h"
#include "scene/Label.h"
#include "scene/Scene.h"

LevelFailed::LevelFailed() {
  setTouchEnabled(true);
  createActor();
  scheduleUpdate();
}

LevelFailed* LevelFailed::create() {
  auto* popup = new LevelFailed();
  popup->autorelease();
  return popup;
}

lumen::Scene* LevelFailed::scene() {
  return sceneOf(create());
}

void LevelFailed::createActor() {
  NodeFactory::stopAllEffects();
  addBackdrop();
  addPanel("LevelComplete_Popup.png");
  addButton(
      "LevelComplete_Reply.png", [this] { Reply_Method(); }, lumen::Vec2(412, 222));
  addButton(
      "LevelComplete_Menu.png", [this] { Level_Method(); }, lumen::Vec2(612, 222));
  addTitle("Level Failed", 512, 580);
  // Shows the time configured for this case and level, formatted by the HUD's own function, so the
  // plate needs no later SetTime().
  addTimePlate(330, 480,
               HUDLayer::FormatClockTime(gameConfig::timerValueInSeconds(currentBunch, currentLevel)));
  addCoinPlate(700, 480);
  // Empty shadows only, named in the opposite order from the completed popup.
  createSprite(this, "LevelComplete_Star1Shadow.png", 330, 350);
  createSprite(this, "LevelComplete_Star2Shadow.png", 510, 410);
  createSprite(this, "LevelComplete_Star3Shadow.png", 700, 350);
  scheduleKeypadEnable();
}

void LevelFailed::update(float) {
  refreshCoinLabel();
}

void LevelFailed::Reply_Method() {
  replayLevel();
}

void LevelFailed::Level_Method() {
  backToCaseScreen();
}

void LevelFailed::keyBackClicked() {
  leaveWithBackKey();
}
