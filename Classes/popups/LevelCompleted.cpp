/*
 * Builds the popup of a won level in its constructor; the time and the rating arrive afterwards
 * through SetTime() and displayStar(). displayStar() starts one timed sequence per star, and each
 * landing calls playsound(), which uses starCounter to tell which star has arrived. The buttons
 * and the Back key leave by replacing the running scene.
 */
#include "LevelCompleted.h"

#include "Globals.h"
#include "PlayareaFrame.h"
#include "action/Actions.h"
#include "core/Director.h"
#include "gameConfig.h"
#include "scene/Label.h"
#include "scene/Menu.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::Vec2;

namespace {

// Shadow and star positions, left to right; the middle one stands higher.
constexpr Vec2 kStarPoints[3] = {{330, 350}, {510, 410}, {700, 350}};
constexpr const char* kShadows[3] = {"LevelComplete_Star3Shadow.png", "LevelComplete_Star2Shadow.png",
                                     "LevelComplete_Star1Shadow.png"};
constexpr const char* kStars[3] = {"LevelComplete_Star3Main.png", "LevelComplete_Star2Main.png",
                                   "LevelComplete_Star1Main.png"};
// The delays must rise from left to right, since playsound() identifies a star by its order of
// landing. With the 0.2 s shrink added, the stars land about 0.5, 1.0 and 1.5 s after
// displayStar().
constexpr float kStarDelays[3] = {0.3f, 0.8f, 1.3f};
// Where the particles of a landing star go (the left one sits one point right of its shadow).
constexpr Vec2 kBurstPoints[3] = {{331, 350}, {510, 410}, {700, 350}};

}  // namespace

LevelCompleted::LevelCompleted() {
  setTouchEnabled(true);
  createActor();
  scheduleUpdate();
}

LevelCompleted* LevelCompleted::create() {
  auto* popup = new LevelCompleted();
  popup->autorelease();
  return popup;
}

lumen::Scene* LevelCompleted::scene() {
  return sceneOf(create());
}

void LevelCompleted::createActor() {
  NodeFactory::stopAllEffects();
  addBackdrop();
  addPanel("LevelComplete_Popup.png");
  // addButton() takes design units, so the window coordinate is divided by the scale first.
  const float centreX = NodeFactory::windowCentre().x / NodeFactory::scaleX();
  lumen::Menu* replay = addButton(
      "LevelComplete_Reply.png", [this] { Reply_Method(); }, Vec2(372, 222));
  lumen::Menu* menu = addButton(
      "LevelComplete_Menu.png", [this] { Level_Method(); }, Vec2(centreX, 222));
  lumen::Menu* next = addButton(
      "LevelComplete_Resume.png", [this] { NextLevel_Method(); }, Vec2(652, 222));
  if (currentLevel == 5) {
    // The last level of a case has no next level.
    next->setVisible(false);
    next->setEnabled(false);
    replay->setPosition(NodeFactory::point(452, 222));
    menu->setPosition(NodeFactory::point(centreX + 80, 222));
  }
  addTitle("Level Completed", 512, 580);
  // The 100 is shown until SetTime() replaces it.
  addTimePlate(330, 480, "100");
  addCoinPlate(700, 480);
  scheduleKeypadEnable();
}

// Resetting the count makes the first landing map to the left star again. With a rating of 2, the
// left and middle stars land and the right shadow stays empty.
void LevelCompleted::displayStar(int stars) {
  starCounter = 1;
  for (int i = 0; i < 3; ++i) createSprite(this, kShadows[i], kStarPoints[i].x, kStarPoints[i].y);
  if (stars < 1 || stars > 3) return;
  const float sx = NodeFactory::scaleX();
  for (int i = 0; i < stars; ++i) {
    // Each star comes in large from off the screen and settles on its shadow.
    lumen::Sprite* star = createSprite(this, kStars[i], 2000, 413);
    if (!star) {
      // The landing still sounds and sparkles when the picture is missing.
      lumen::Node* stand_in = lumen::Node::create();
      addChild(stand_in);
      // Waits as long as a real star takes to settle, so the sounds and starCounter keep their
      // order.
      stand_in->runAction(lumen::Sequence::create({lumen::DelayTime::create(kStarDelays[i] + 0.2f),
                                                   lumen::CallFunc::create([this] { playsound(); })}));
      continue;
    }
    // Hidden while it waits, the star is enlarged to three times its size almost instantly, then
    // shown and moved onto its shadow in zero time. The visible effect is the 0.2 s shrink, and
    // the sound follows when that ends.
    star->runAction(lumen::Sequence::create({
        lumen::Hide::create(),
        lumen::DelayTime::create(kStarDelays[i]),
        lumen::ScaleTo::create(0.0001f, 3 * sx),
        lumen::Show::create(),
        lumen::MoveTo::create(0, NodeFactory::point(kStarPoints[i].x, kStarPoints[i].y)),
        lumen::ScaleTo::create(0.2f, NodeFactory::scaleX(), NodeFactory::scaleY()),
        lumen::CallFunc::create([this] { playsound(); }),
    }));
  }
}

void LevelCompleted::playsound() {
  NodeFactory::playEffect("star rating.mp3");
  if (starCounter >= 1 && starCounter <= 3) {
    const Vec2 p = kBurstPoints[starCounter - 1];
    NodeFactory::burst(this, "OnLevelComplete.plist", NodeFactory::point(p.x, p.y), 10);
  }
  ++starCounter;
}

void LevelCompleted::update(float) {
  refreshCoinLabel();
}

void LevelCompleted::Reply_Method() {
  replayLevel();
}

void LevelCompleted::Level_Method() {
  backToCaseScreen();
}

// The global level is advanced before its scene is built: from 4 it becomes 5. If no scene comes
// back, the case screen opens instead.
void LevelCompleted::NextLevel_Method() {
  disableButtons();
  NodeFactory::playEffect("Other button.mp3");
  if (currentLevel < 1 || currentLevel > 4) return;
  ++currentLevel;
  lumen::Scene* scene = PlayareaFrame::sceneForLevel(currentLevel);
  lumen::Director::getInstance().replaceScene(scene ? scene : PlayareaFrame::caseScreen());
}

void LevelCompleted::keyBackClicked() {
  leaveWithBackKey();
}
