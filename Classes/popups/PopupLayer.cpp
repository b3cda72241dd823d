/*
 * Supplies the parts and exits that the popups share. The add functions build backdrop, panel,
 * plates and buttons in design coordinates and remember the pieces needed later: buttonMenus for
 * disableButtons(), timeLabel for SetTime(), coinLabel for refreshCoinLabel(). setOpener() ties a
 * popup to the play area beneath it, and playingOpener() hands that play area back only while it
 * is still on screen. The exits replace the running scene, so they first shut off the input that
 * could trigger them again.
 */
#include "PopupLayer.h"

#include "HUDLayer.h"
#include "OrlMultiLanguageString.h"
#include "PlayareaFrame.h"
#include "core/Director.h"
#include "gameConfig.h"
#include "scene/Label.h"
#include "scene/Menu.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

using lumen::Director;

void PopupLayer::SetTime(int seconds) {
  if (timeLabel) NodeFactory::setText(timeLabel, HUDLayer::FormatClockTime(seconds));
}

lumen::Sprite* PopupLayer::createSprite(lumen::Node* parent, const std::string& name, float x, float y) {
  return NodeFactory::placed(parent, name, x, y);
}

// Node and interface are stored as a pair: without a node the interface pointer is dropped too,
// because playingOpener() relies on the node to tell whether the opener may still be called.
void PopupLayer::setOpener(lumen::Node* playarea, PopupOpener* opener) {
  openerNode_ = playarea;
  opener_ = playarea ? opener : nullptr;
}

// Returns the opener only if its node still exists and is the child tagged kPlayareaTag in the
// running scene. A caller therefore has to handle null, for example when the popup stands in a
// scene of its own.
PopupOpener* PopupLayer::playingOpener() const {
  lumen::Node* playarea = openerNode_.get();
  lumen::Scene* running = Director::getInstance().getRunningScene();
  if (!playarea || !opener_ || !running || running->getChildByTag(kPlayareaTag) != playarea) return nullptr;
  return opener_;
}

lumen::MenuItem* PopupLayer::addBackdrop() {
  lumen::MenuItem* item = NodeFactory::imageItem("Complete_PopupBg.png", {}, NodeFactory::windowSize());
  NodeFactory::setStandardScale(item);
  addChild(NodeFactory::menuWith(item, NodeFactory::windowCentre()));
  backdrop_ = item;
  return item;
}

// Keeps the backdrop covering the window when the popup itself is scaled or moved. The popup's
// scale is divided out: with a standard scale of 2 and a popup at 0.5, the backdrop gets 4, which
// shows as 2 again. An axis scaled to 0 is skipped to avoid dividing by zero.
void PopupLayer::spreadBackdrop() {
  if (!backdrop_ || !backdrop_->getParent()) return;
  lumen::Node* menu = backdrop_->getParent();
  // The menu's place in the popup that shows at the window centre in the parent's space.
  menu->setPosition(parentToNodeTransform().apply(NodeFactory::windowCentre()));
  if (getScaleX() != 0) backdrop_->setScaleX(NodeFactory::scaleX() / getScaleX());
  if (getScaleY() != 0) backdrop_->setScaleY(NodeFactory::scaleY() / getScaleY());
}

lumen::MenuItem* PopupLayer::addPanel(const std::string& file) {
  lumen::MenuItem* item = NodeFactory::imageItem(file, {}, lumen::Size(600, 450));
  NodeFactory::setStandardScale(item);
  addChild(NodeFactory::menuWith(item, NodeFactory::windowCentre()));
  return item;
}

// The handler is moved into the item's callback and called without a test, so it must not be
// empty.
lumen::Menu* PopupLayer::addButton(const std::string& file, std::function<void()> handler,
                                   lumen::Vec2 designPoint) {
  lumen::MenuItem* item =
      NodeFactory::imageItem(file, [handler = std::move(handler)](lumen::Ref*) { handler(); });
  NodeFactory::setStandardScale(item);
  lumen::Menu* menu = NodeFactory::menuWith(item, NodeFactory::point(designPoint.x, designPoint.y));
  addChild(menu);
  buttonMenus.push_back(menu);
  return menu;
}

lumen::Sprite* PopupLayer::addPlate(const std::string& file, float x, float y, lumen::Size fallback) {
  lumen::Sprite* plate = NodeFactory::spriteOrEmpty(file, fallback);
  NodeFactory::setStandardScale(plate);
  plate->setPosition(NodeFactory::point(x, y));
  addChild(plate);
  return plate;
}

// fx and fy divide the plate's size: 2 centres the label, and 2.15 sets it at about 47% of the
// height. As a child of the plate, the label also follows the plate's scale.
lumen::Label* PopupLayer::addPlateLabel(lumen::Sprite* plate, const std::string& text, float fontSize,
                                        float fx, float fy, TextAlign align, lumen::Color3B color) {
  lumen::Label* label = NodeFactory::label(text, fontSize, color, align);
  label->setPosition(plate->getContentSize().width / fx, plate->getContentSize().height / fy);
  plate->addChild(label);
  return label;
}

lumen::Label* PopupLayer::addTitle(const std::string& key, float x, float y) {
  lumen::Sprite* plate = addPlate("LevelComplete_TextBg.png", x, y, lumen::Size(320, 60));
  return addPlateLabel(plate, OrlMultiLanguageString(key), 25, 2, 2);
}

lumen::Label* PopupLayer::addTimePlate(float x, float y, const std::string& firstText) {
  lumen::Sprite* plate = addPlate("LevelComplete_TimeBg.png", x, y);
  if (lumen::Sprite* icon = NodeFactory::sprite("HUDLayerTimerIcon.png")) {
    icon->setPosition(plate->getContentSize().width / 6.5f, plate->getContentSize().height / 1.9f);
    plate->addChild(icon);
  }
  // Kept so that SetTime() can rewrite it; a popup without a time plate leaves it unset and
  // SetTime() does nothing.
  timeLabel = addPlateLabel(plate, firstText, 25, 2, 2.15f);
  return timeLabel;
}

lumen::Label* PopupLayer::addCoinPlate(float x, float y) {
  lumen::Sprite* plate = addPlate("LevelComplete_CoingBg.png", x, y);
  coinLabel = addPlateLabel(plate, "200", 25, 1.6f, 2.15f);
  // Replaces the "200" at once with the real total, so that number only serves to create the
  // label.
  NodeFactory::setText(coinLabel, std::to_string(gameConfig::CurrentCoinValue()));
  return coinLabel;
}

void PopupLayer::disableButtons() {
  setTouchEnabled(false);
  for (lumen::Menu* menu : buttonMenus) {
    menu->setEnabled(false);
    menu->setTouchEnabled(false);
  }
}

// Calls setKeypad_enable() one second later; it is virtual, so a popup such as the tour can
// override it to keep the Back key off.
void PopupLayer::scheduleKeypadEnable() {
  scheduleOnce([this](float) { setKeypad_enable(); }, 1.0f, "setKeypad_enable");
}

void PopupLayer::goToCaseScreen() {
  Director::getInstance().replaceScene(PlayareaFrame::caseScreen());
}

void PopupLayer::replayLevel() {
  // Input goes off before the scene is replaced, so a quick second tap cannot start another
  // replacement.
  disableButtons();
  NodeFactory::playEffect("Other button.mp3");
  if (lumen::Scene* scene = PlayareaFrame::sceneForLevel(currentLevel))
    Director::getInstance().replaceScene(scene);
}

void PopupLayer::backToCaseScreen() {
  disableButtons();
  NodeFactory::playEffect("Other button.mp3");
  goToCaseScreen();
}

void PopupLayer::refreshCoinLabel() {
  if (coinLabel) NodeFactory::setText(coinLabel, std::to_string(gameConfig::CurrentCoinValue()));
}

lumen::Scene* PopupLayer::sceneOf(PopupLayer* popup) {
  auto* scene = lumen::Scene::create();
  scene->addChild(popup);
  return scene;
}

void PopupLayer::leaveWithBackKey() {
  // Switched off first, so a repeated Back press does not ask for the case screen twice.
  setKeypadEnabled(false);
  NodeFactory::stopAllEffects();
  goToCaseScreen();
}
