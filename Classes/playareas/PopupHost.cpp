/*
 * Keeps no state: the play area's direct children are the record of which popups are open. Both
 * ways of opening go through add, and hasModal and backKey later find the popup by type or tag.
 * setFrozen walks the same children, so a popup already added is paused with the rest.
 */
#include "PopupHost.h"

#include <vector>

#include "Globals.h"
#include "NodeFactory.h"
#include "PlayareaFrame.h"
#include "PopupLayer.h"
#include "ShopScreen_Playarea.h"

using lumen::Node;

void PopupHost::add(Node& playarea, PopupOpener& opener, PopupLayer* popup, int tag) {
  if (!popup) return;
  // Set before the popup joins the tree, so it has its opener from the moment it is added.
  popup->setOpener(&playarea, &opener);
  if (tag != lumen::kNodeTagInvalid) popup->setTag(tag);
  playarea.addChild(popup, PlayareaFrame::kPopupZ);
}

void PopupHost::open(Node& playarea, PopupOpener& opener, PopupLayer* popup, int secondsLeft, int tag) {
  popup->setPosition(0, 0);
  popup->SetTime(secondsLeft);
  add(playarea, opener, popup, tag);
  // Both adjustments build on the popup's current values, so they must run once per opening: a
  // scale of 1 becomes 0.82, and a second pass would give 0.64.
  if (isIphone5) {
    // The narrow-screen layout: a little narrower, shifted to the right.
    popup->setScaleX(popup->getScaleX() - 0.18f);
    popup->setPositionX(popup->getPositionX() + NodeFactory::point(100, 0).x);
    popup->spreadBackdrop();
  }
}

void PopupHost::openShop(Node& playarea, PopupOpener& opener, int power) {
  ShopScreen_Playarea* shop = ShopScreen_Playarea::create();
  shop->setPosition(0, 0);
  add(playarea, opener, shop, PlayareaFrame::kShopTag);
  shop->displayStar(power);
}

bool PopupHost::hasModal(const Node& playarea) {
  for (Node* child : playarea.getChildren())
    if (auto* popup = dynamic_cast<PopupLayer*>(child); popup && popup->blocksPlayarea()) return true;
  return false;
}

void PopupHost::setFrozen(bool frozen, Node& playarea, Node* hud, Node* powerBar, Node* objectLayer) {
  const auto apply = [frozen](Node* node) {
    if (frozen)
      node->pauseSchedulerAndActions();
    else
      node->resumeSchedulerAndActions();
  };
  if (hud) apply(hud);
  apply(&playarea);
  if (powerBar) apply(powerBar);
  // The loop walks a copy, so a change to the child list meanwhile cannot invalidate it.
  for (Node* child : std::vector<Node*>(playarea.getChildren())) apply(child);
  if (objectLayer) {
    // The scene layer stands in the zoom node, not in the play area itself.
    if (objectLayer->getParent() != &playarea) apply(objectLayer);
    for (Node* child : std::vector<Node*>(objectLayer->getChildren())) apply(child);
  }
}

// The order of the checks is the priority: with the shop and the pause popup both present, Back
// closes the shop first.
PopupHost::BackKey PopupHost::backKey(const Node& playarea, int helpCardTag, int pauseTag) {
  if (playarea.getChildByTag(PlayareaFrame::kShopTag)) return BackKey::CloseShop;
  if (helpCardTag != lumen::kNodeTagInvalid && playarea.getChildByTag(helpCardTag))
    return BackKey::LeaveFromHelpCard;
  if (playarea.getChildByTag(pauseTag)) return BackKey::ClosePause;
  return BackKey::Leave;
}
