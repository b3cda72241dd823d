/*
 * Picks a card from a small table by level number and builds a board, a text and an OK button
 * around it, starting the voice as it builds. The card can be left in two ways: OK restarts the
 * clock, resumes the opener and removes the card, while the Back key only silences the voice here.
 * Touches are merely recorded in touchPoint.
 */
#include "PlayareaHelp.h"

#include "Globals.h"
#include "OrlMultiLanguageString.h"
#include "base/Log.h"
#include "core/Touch.h"
#include "demoClass.h"
#include "scene/Label.h"
#include "scene/Menu.h"
#include "scene/Scene.h"

namespace {

struct ModeCard {
  int level;
  const char* textKey;
  const char* voice;
};

constexpr ModeCard kCards[] = {
    {2, "GridHelp", "FindGlassHelp.mp3"},
    {3, "NameHelp", "FindNameHelp.mp3"},
    {4, "NumberHelp", "FindNumberHelp.mp3"},
};

// Linear search by level number; null means the level has no card, and hasCardFor() is built on
// that result.
const ModeCard* cardFor(int level) {
  for (const ModeCard& card : kCards)
    if (card.level == level) return &card;
  return nullptr;
}

}  // namespace

bool PlayareaHelp::hasCardFor(int level) {
  return cardFor(level) != nullptr;
}

// The check comes before construction because createActor() dereferences the result of cardFor()
// without testing it. Any new way of creating a card has to keep that order.
PlayareaHelp* PlayareaHelp::create(int level) {
  if (!hasCardFor(level)) {
    LUMEN_WARN("level %d has no mode help card", level);
    return nullptr;
  }
  auto* card = new PlayareaHelp(level);
  card->createActor();
  card->autorelease();
  return card;
}

PlayareaHelp* PlayareaHelp::create() {
  return create(currentLevel);
}

lumen::Scene* PlayareaHelp::scene() {
  auto* scene = lumen::Scene::create();
  if (PlayareaHelp* card = create()) scene->addChild(card);
  return scene;
}

void PlayareaHelp::createActor() {
  const ModeCard& card = *cardFor(level_);
  setKeypadEnabled(false);
  setTouchEnabled(true);
  demoClass::ORLPromotion_HideMoreButton();

  addBackdrop();
  const float centreY = NodeFactory::windowCentre().y;
  // The board is a menu item with an empty handler, so pressing it triggers nothing.
  lumen::MenuItem* board = NodeFactory::imageItem("StoryBoard.png", {}, lumen::Size(640, 420));
  NodeFactory::setStandardScale(board);
  addChild(NodeFactory::menuWith(board, lumen::Vec2(NodeFactory::point(512, 0).x, centreY)));

  textLabel = NodeFactory::label(OrlMultiLanguageString(card.textKey), 30, kCream, TextAlign::Center,
                                 NodeFactory::point(500, 0).x);
  NodeFactory::playEffect(card.voice);
  textLabel->setPosition(NodeFactory::point(512, 0).x, centreY + NodeFactory::point(0, 25).y);
  NodeFactory::setStandardScale(textLabel);
  addChild(textLabel);

  lumen::MenuItem* ok = NodeFactory::imageItem(
      "EnterName_Ok.png", [this](lumen::Ref*) { Ok_Method(); }, lumen::Size(150, 56));
  NodeFactory::setStandardScale(ok);
  lumen::Menu* okMenu = NodeFactory::menuWith(ok, NodeFactory::point(512, 220));
  addChild(okMenu);
  // Only the OK menu is registered, so disableButtons() switches off OK and leaves the board's
  // menu as it is.
  buttonMenus.push_back(okMenu);
  okLabel = NodeFactory::label(OrlMultiLanguageString("Ok"), 25, lumen::Color3B(0, 0, 0));
  okLabel->setPosition(ok->getContentSize().width / 2, ok->getContentSize().height / 2);
  ok->addChild(okLabel);

  scheduleKeypadEnable();
}

void PlayareaHelp::Ok_Method() {
  stopTimer = false;
  // Ends the voice.
  NodeFactory::stopAllEffects();
  // Played after stopAllEffects(); the other way round, the click would be cut off along with the
  // voice.
  NodeFactory::playEffect("Other button.mp3");
  disableButtons();
  // The opener is looked up and resumed while the card still exists, since the removal below can
  // destroy it. With no opener in play, the card simply closes.
  if (PopupOpener* playarea = playingOpener()) playarea->ResumeAllActionsAndScheduler();
  removeFromParentAndCleanup(true);
}

void PlayareaHelp::keyBackClicked() {
  // Silences the voice; the play area gets the same press and leaves the level.
  NodeFactory::stopAllEffects();
}

void PlayareaHelp::storeTouch(const std::vector<lumen::Touch*>& touches) {
  // Converted from the touch's global location into the card's space; an empty list keeps the last
  // point.
  if (!touches.empty()) touchPoint = convertToNodeSpace(touches.front()->getLocation());
}

void PlayareaHelp::touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  storeTouch(touches);
}
void PlayareaHelp::touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  storeTouch(touches);
}
void PlayareaHelp::touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event*) {
  storeTouch(touches);
}
