/*
 * Assembles the pause popup from the PopupLayer building blocks and wires its three buttons.
 * Resume wakes the play area underneath and removes the popup, while replay, menu and the Back key
 * go through the shared helpers that replace the scene.
 */
#include "LevelPause.h"

#include "Globals.h"
#include "core/Director.h"
#include "scene/Menu.h"
#include "scene/Scene.h"

LevelPause::LevelPause() {
  setTouchEnabled(true);
  createActor();
}

LevelPause* LevelPause::create() {
  auto* popup = new LevelPause();
  popup->autorelease();
  return popup;
}

lumen::Scene* LevelPause::scene() {
  return sceneOf(create());
}

void LevelPause::createActor() {
  // Running effects were paused by the play area, not stopped.
  addBackdrop();
  addPanel("LevelComplete_popup_levelpause.png");
  // addButton() takes design coordinates but the window centre is in window units, so the scale is
  // divided out first: a centre of 960 at scale 1.875 gives 512.
  const float centreX = NodeFactory::windowCentre().x / NodeFactory::scaleX();
  addButton(
      "LevelComplete_Reply.png", [this] { Reply_Method(); }, lumen::Vec2(372, 322));
  addButton(
      "LevelComplete_Resume.png", [this] { Resume_Method(); }, lumen::Vec2(centreX, 322));
  addButton(
      "LevelComplete_Menu.png", [this] { Level_Method(); }, lumen::Vec2(652, 322));
  addTitle("Level Paused", 512, 530);
  addTimePlate(360, 440, "100");
  // The coin total cannot change while play is paused, so it is not refreshed.
  addCoinPlate(665, 440);
  scheduleKeypadEnable();
}

void LevelPause::setButtonEnable() {
  for (lumen::Menu* menu : buttonMenus) {
    menu->setEnabled(true);
    menu->setTouchEnabled(true);
  }
}

void LevelPause::Resume_Method() {
  NodeFactory::resumeAllEffects();
  NodeFactory::playEffect("Other button.mp3");
  // Buttons go dead before play resumes, so a second tap cannot resume it again.
  disableButtons();
  if (PopupOpener* playarea = playingOpener()) playarea->ResumeAllActionsAndScheduler();
  removeFromParentAndCleanup(true);
}

void LevelPause::Reply_Method() {
  replayLevel();
}

void LevelPause::Level_Method() {
  backToCaseScreen();
}

void LevelPause::keyBackClicked() {
  leaveWithBackKey();
}
