/*
 * Builds a story popup for currentBunch and, on OK, swaps itself for the level choice. init lays
 * out the backdrop, board, officer, text and button, then starts the spoken story if effects are
 * on. Ok_Method works on the parent node: it adds the successor and a covering cloud there before
 * this popup removes itself.
 */
#include "StoryScene.h"

#include <cstdio>
#include <string>

#include "Globals.h"
#include "LevelScreen.h"
#include "NodeFactory.h"
#include "OrlMultiLanguageString.h"
#include "SubLevelScreen.h"
#include "audio/AudioEngine.h"
#include "base/Log.h"
#include "demoClass.h"
#include "scene/Label.h"
#include "scene/Menu.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"
#include "scene/SkeletonAnimation.h"

StoryScene* StoryScene::create() {
  auto* layer = new StoryScene();
  return NodeFactory::adoptBuilt(layer, layer->init());
}

lumen::Scene* StoryScene::scene() {
  return NodeFactory::sceneWith(create());
}

bool StoryScene::init() {
  reportScreenView("Quillbrook_StoryScene");
  // Back stays off while the popup is built; scheduleKeypadEnable at the end of init turns it on
  // after its delay.
  setKeypadEnabled(false);
  setTouchEnabled(true);
  demoClass::ORLPromotion_HideMoreButton();

  const float sx = NodeFactory::scaleX(), sy = NodeFactory::scaleY();
  const lumen::Size win = NodeFactory::windowSize();

  // Takes every touch, so nothing reaches the case screen below.
  backdrop = addModalBackdrop(backdropMenu);

  storyBoard = NodeFactory::imageItem(
      "StoryBoard.png", [](lumen::Ref*) {}, lumen::Size(600, 560));
  storyBoard->setScale(sx, 1.1f * sy);
  storyBoardMenu = NodeFactory::menuWith(storyBoard, lumen::Vec2(680 * sx, win.height / 2));
  addChild(storyBoardMenu);

  police = NodeFactory::skeleton("police.json", "police.atlas", 1.0f);
  if (police) {
    police->setPosition(NodeFactory::point(180, -35));
    NodeFactory::setStandardScale(police);
    NodeFactory::setAnimation(police, 1, "Idle", true);
    addChild(police);
  }

  char key[32];
  // The case number picks both the text and the recording: case 3 uses the key "Story3End" here
  // and the file "Story_3_2.mp3" below.
  std::snprintf(key, sizeof key, "Story%dEnd", currentBunch);
  const bool smallText = (isIphone5 || isIphone) && (currentBunch == 6 || currentBunch == 7);
  storyLabel = NodeFactory::label(OrlMultiLanguageString(key), smallText ? 16.0f : 18.0f, kCream,
                                  TextAlign::Center, 500 * sx);
  NodeFactory::setStandardScale(storyLabel);
  storyLabel->setPosition(680 * sx, win.height / 2 + 25 * sy);
  addChild(storyLabel);

  okButton = NodeFactory::imageItem(
      "EnterName_Ok.png", [this](lumen::Ref*) { Ok_Method(); }, lumen::Size(150, 56));
  NodeFactory::setStandardScale(okButton);
  okMenu = NodeFactory::menuWith(okButton, NodeFactory::point(700, 180));
  addChild(okMenu);
  // The caption is a child of the button, so half the button's unscaled content size centres it,
  // and it takes on the button's scale without one of its own.
  const lumen::Size okSize = okButton->getContentSize();
  lumen::Label* okLabel = NodeFactory::label(OrlMultiLanguageString("Ok"), 25, lumen::Color3B(0, 0, 0));
  okLabel->setPosition(okSize.width / 2, okSize.height / 2);
  okButton->addChild(okLabel);

  if (Sound_Effect == 1) {
    LUMEN_LOG("currentBunch=%d", currentBunch);
    char story[32];
    std::snprintf(story, sizeof story, "Story_%d_2.mp3", currentBunch);
    NodeFactory::playEffect(story);
  }

  scheduleKeypadEnable();
  return true;
}

void StoryScene::Ok_Method() {
  // Fetched up front because the level choice and the cloud are added to it. A popup without a
  // parent ignores OK.
  lumen::Node* parent = getParent();
  if (!parent) return;
  // Ends the spoken story.
  if (Sound_Effect == 1) NodeFactory::stopAllEffects();
  if (Sound_Music == 1) {
    lumen::AudioEngine& audio = lumen::AudioEngine::instance();
    audio.stopBackgroundMusic();
    audio.playBackgroundMusic("MAIN SCREEN.mp3", true);
  }
  // Played after stopAllEffects, which would otherwise cut this click off together with the story.
  NodeFactory::playEffect("Other button.mp3");

  // The level choice takes the popup's layer and tag on the parent. If it cannot be built, the
  // error is logged and the story still closes.
  if (SubLevelScreen* levels = SubLevelScreen::create())
    parent->addChild(levels, LevelScreen::kPopupZ, LevelScreen::kPopupTag);
  else
    LUMEN_ERROR("the level choice of case %d could not be built", currentBunch);

  // The cloud belongs to the parent, one layer above the level choice, so it outlives this popup
  // and removes itself when finished.
  lumen::ParticleSystem* cloud = NodeFactory::particle("MagicCloud.plist");
  cloud->setAutoRemoveOnFinish(true);
  cloud->setPosition(NodeFactory::windowCentre());
  cloud->setScale(NodeFactory::scaleX(), 1.25f * NodeFactory::scaleY());
  parent->addChild(cloud, LevelScreen::kPopupZ + 1);
  NodeFactory::restartParticle(cloud);

  // Must stay last: leaving the parent can destroy this layer, so no member may be used
  // afterwards.
  removeFromParent();
}

void StoryScene::keyBackClicked() {
  // The case screen closes the popup; the spoken story ends here.
  NodeFactory::stopAllEffects();
}
