/*
 * Builds the level popup from the case in currentBunch, which must therefore be set before the
 * popup is created, and turns a tap on an open level into a scene change. The level vectors are
 * filled in step, so index level - 1 means the same level in each. Stored stars decide which locks
 * are hidden, and lock visibility is then the only record of which levels may be opened. A tap
 * passes its level on through currentLevel, which the delayed opening step reads.
 */
#include "SubLevelScreen.h"

#include <cstdio>
#include <string>

#include "Globals.h"
#include "NodeFactory.h"
#include "PlayareaFrame.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "core/Director.h"
#include "demoClass.h"
#include "gameConfig.h"
#include "render/TextureCache.h"
#include "scene/Menu.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace {

const lumen::Size kLevelButtonSize(160, 196);

// Clamps the configured count to 0..kMaxLevels: -1 gives 0, 7 stays 7 and 20 gives 15. With 0 the
// popup still appears, with its close button but no level buttons.
int usableLevelCount(int bunch, int configured) {
  if (configured <= 0) {
    LUMEN_ERROR("case %d has no levels in the configuration", bunch);
    return 0;
  }
  if (configured > SubLevelScreen::kMaxLevels) {
    LUMEN_ERROR("case %d has %d levels; the level choice shows the first %d", bunch, configured,
                SubLevelScreen::kMaxLevels);
    return SubLevelScreen::kMaxLevels;
  }
  return configured;
}

}  // namespace

SubLevelScreen* SubLevelScreen::create() {
  auto* layer = new SubLevelScreen();
  return NodeFactory::adoptBuilt(layer, layer->init());
}

lumen::Scene* SubLevelScreen::scene() {
  lumen::Scene* scene = lumen::Scene::create();
  if (SubLevelScreen* layer = create()) {
    // Inside the case screen the popup is squeezed with it; squeezing it again would shrink it
    // twice and take the host's request from the case screen.
    layer->startViewSqueeze();
    scene->addChild(layer);
  }
  return scene;
}

bool SubLevelScreen::init() {
  reportScreenView("Quillbrook_SubLevelScreen");
  demoClass::ORLPromotion_ShowHomeScreenPopup(false);
  demoClass::ORLPromotion_ShowMoreButton();

  levelCount = usableLevelCount(currentBunch, gameConfig::noOfLevelInBunch(currentBunch));
  // The Back key stays off while the popup is new; scheduleKeypadEnable() at the end turns it on a
  // second later.
  setKeypadEnabled(false);
  setTouchEnabled(true);

  // Takes every touch, so nothing reaches the case screen below.
  backdrop = addModalBackdrop(backdropMenu);
  backdrop->runAction(lumen::FadeIn::create(1.2f));

  panel = NodeFactory::sprite("SubLevel_Popup.png");
  // A missing panel picture leaves panel null and the popup works without it. The close button
  // needs no such check, because imageItem() still returns an item.
  if (panel) {
    NodeFactory::setStandardScale(panel);
    panel->setPosition(NodeFactory::windowCentre());
    addChild(panel);
  }

  closeButton = NodeFactory::imageItem(
      "LevelScreen_BackButton.png", [this](lumen::Ref* s) { Touch_Method(s); }, lumen::Size(90, 90));
  NodeFactory::setStandardScale(closeButton);
  closeButton->setTag(kCloseTag);
  closeMenu = NodeFactory::menuWith(closeButton, NodeFactory::point(80, 700));
  addChild(closeMenu);

  buildLevels();
  // Must follow buildLevels(), since it indexes the star and lock vectors filled there.
  applyStars();

  if (isIphone) closeMenu->setPosition(NodeFactory::point(10, 700));
  if (isIphone5) closeMenu->setPosition(NodeFactory::point(10, 700));

  scheduleKeypadEnable();
  return true;
}

void SubLevelScreen::buildLevels() {
  for (int level = 1; level <= levelCount; ++level) {
    char name[64];
    std::snprintf(name, sizeof name, "SubLevel_%d_%d.png", currentBunch, level);
    lumen::MenuItem* button = NodeFactory::imageItem(
        name, [this](lumen::Ref* s) { Touch_Method(s); }, kLevelButtonSize);
    NodeFactory::setStandardScale(button);
    // Level tags run from 11 to at most 25, so they can't collide with the close tag, 500.
    button->setTag(level + kLevelTagBase);
    const lumen::Point at = gameConfig::SubLevelPosition(level);
    lumen::Menu* menu = NodeFactory::menuWith(button, NodeFactory::point(at.x, at.y));
    addChild(menu);
    levelButtons.push_back(button);
    levelMenus.push_back(menu);

    const lumen::Size size = button->getContentSize();
    if (lumen::Sprite* starPanel = NodeFactory::sprite("SubLevel_starpanel.png")) {
      starPanel->setPosition(size.width / 2, 18 * NodeFactory::scaleY());
      button->addChild(starPanel);
    }
    std::vector<lumen::Sprite*> stars;
    levelLocks.push_back(addStarsAndLock(button, 6.5f, stars));
    levelStars.push_back(stars);
  }
  // Level 1 has no earlier level to earn a star in, so it starts open. The check keeps an empty
  // case from indexing an empty vector.
  if (levelCount > 0) levelLocks[0]->setVisible(false);
}

// Two stars stored for level 1 show levelStars[0][0] and [1] and hide levelLocks[1], the lock of
// level 2. The last level has no successor to unlock.
void SubLevelScreen::applyStars() {
  for (int level = 1; level <= levelCount; ++level) {
    const int shown = StarsShown(gameConfig::StarsOfLevel(currentBunch, level));
    for (int k = 0; k < shown; ++k) levelStars[level - 1][k]->setVisible(true);
    if (shown > 0 && level < levelCount) levelLocks[level]->setVisible(false);
  }
}

// The range check comes first, so a tag matching no level is refused before it can index
// levelLocks.
bool SubLevelScreen::isLevelOpen(int level) const {
  return level >= 1 && level <= levelCount && !levelLocks[level - 1]->isVisible();
}

// The backdrop's menu is left out, so it goes on taking touches meant for the screen below.
void SubLevelScreen::setMenusEnabled(bool enabled) {
  for (lumen::Menu* menu : levelMenus) menu->setEnabled(enabled);
  closeMenu->setEnabled(enabled);
}

void SubLevelScreen::Touch_Method(lumen::Ref* sender) {
  auto* button = dynamic_cast<lumen::Node*>(sender);
  if (!button) return;
  const int tag = button->getTag();
  if (tag == kCloseTag) {
    NodeFactory::playEffect("Other button.mp3");
    demoClass::ORLPromotion_ShowMoreButton();
    // Removal can release the last reference to this popup, so no member is used afterwards.
    removeFromParent();
    return;
  }
  const int level = tag - kLevelTagBase;
  if (!isLevelOpen(level)) return;
  NodeFactory::playEffect("sub screen level selection button.mp3");
  // The burst is a child of this layer, so it takes the menu's position; the button's own is
  // relative to its menu.
  NodeFactory::burst(this, "OnLevelComplete.plist", levelMenus[level - 1]->getPosition(), kParticleZ);
  runAction(lumen::Sequence::create(
      {lumen::DelayTime::create(kOpenDelay), lumen::CallFunc::create([this] { OpenFromSubLevel(); })}));
  // Set only after the lock check, so a refused tap leaves the previous choice alone.
  currentLevel = level;
  // The play area's pictures are decoded and uploaded during the delay rather than after it.
  lumen::TextureCache::getInstance().preload(PlayareaFrame::picturesForLevel(level, currentBunch));
  demoClass::ORLPromotion_HideMoreButton();
  // No second choice while the level opens.
  setMenusEnabled(false);
}

void SubLevelScreen::OpenFromSubLevel() {
  if (lumen::Scene* playarea = PlayareaFrame::sceneForLevel(currentLevel)) {
    lumen::Director::getInstance().replaceScene(playarea);
    return;
  }
  // The choice stays on screen with its menus off: Back still closes it.
  LUMEN_WARN("level %d of case %d has no play area; the level choice stays open without its buttons",
             currentLevel, currentBunch);
}

void SubLevelScreen::keyBackClicked() {
  // The case screen closes the popup.
  NodeFactory::stopAllEffects();
}
