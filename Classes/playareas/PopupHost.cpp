/*
 * Puts popups over the play area and stops play beneath them. Opening adds the popup to the frame,
 * and freezing walks the nodes that run play. The Back key closes the shop or the pause popup and
 * thaws play, or else leaves the level.
 */
#include "PopupHost.h"

#include <vector>

#include "Globals.h"
#include "HUDLayer.h"
#include "LevelPause.h"
#include "NodeFactory.h"
#include "PlayareaFrame.h"
#include "PopupLayer.h"
#include "ShopScreen_Playarea.h"
#include "scene/ProgressTimer.h"

using lumen::Node;

void PopupHost::open(PopupLayer* popup, int tag) {
  popup->setPosition(0, 0);
  popup->SetTime(frame_.hud() ? frame_.hud()->secondsLeft : 0);
  if (tag != lumen::kNodeTagInvalid) popup->setTag(tag);
  frame_.addChild(popup, PlayareaFrame::kPopupZ);
  if (isIphone5) {
    // The narrow-screen layout: a little narrower, shifted to the right.
    popup->setScaleX(popup->getScaleX() - 0.18f);
    popup->setPositionX(popup->getPositionX() + NodeFactory::point(100, 0).x);
    popup->spreadBackdrop();
  }
}

void PopupHost::openPause() {
  open(LevelPause::create(), frame_.pausePopupTag());
  // Effects are paused before the click is played, so that the click itself is heard.
  NodeFactory::pauseAllEffects();
  NodeFactory::playEffect("Other button.mp3");
  frame_.PauseAllActionsAndScheduler();
}

void PopupHost::openShop(int power) {
  // Play freezes before the shop is added, so a walk over the frame's children cannot freeze the
  // shop too.
  frame_.PauseAllActionsAndScheduler();
  ShopScreen_Playarea* shop = ShopScreen_Playarea::create();
  shop->setPosition(0, 0);
  shop->setTag(PlayareaFrame::kShopTag);
  frame_.addChild(shop, PlayareaFrame::kPopupZ);
  shop->displayStar(power);
}

bool PopupHost::hasModal() const {
  for (Node* child : frame_.getChildren())
    if (auto* popup = dynamic_cast<PopupLayer*>(child); popup && popup->blocksPlayarea()) return true;
  return false;
}

void PopupHost::pauseAll() {
  setFrozen(true);
}

void PopupHost::resumeAll() {
  setFrozen(false);
}

void PopupHost::setFrozen(bool frozen) {
  const auto apply = [frozen](Node* node) {
    if (frozen)
      node->pauseSchedulerAndActions();
    else
      node->resumeSchedulerAndActions();
  };
  if (frame_.hud()) apply(frame_.hud());
  apply(&frame_);
  // The bar hangs inside its own frame sprite, out of reach of the child walk below; left running,
  // it would end a timed power under a popup.
  if (lumen::ProgressTimer* bar = frame_.powerBar()) apply(bar);
  // The copy keeps the loop valid if pausing or resuming a node changes the child list.
  for (Node* child : std::vector<Node*>(frame_.getChildren())) apply(child);
  if (lumen::Layer* layer = frame_.objectLayer())
    for (Node* child : std::vector<Node*>(layer->getChildren())) apply(child);
}

void PopupHost::back() {
  // The shop is looked for first, so one press closes it and leaves a pause popup for the next.
  if (Node* shop = frame_.getChildByTag(PlayareaFrame::kShopTag)) {
    frame_.ResumeAllActionsAndScheduler();
    shop->removeFromParentAndCleanup(true);
    return;
  }
  const int helpCard = frame_.helpCardTag();
  if (helpCard != lumen::kNodeTagInvalid && frame_.getChildByTag(helpCard)) {
    stopTimer = false;
    frame_.leavePlayarea();
    return;
  }
  if (Node* pause = frame_.getChildByTag(frame_.pausePopupTag())) {
    NodeFactory::resumeAllEffects();
    frame_.ResumeAllActionsAndScheduler();
    pause->removeFromParentAndCleanup(true);
    return;
  }
  frame_.leavePlayarea();
}
