#pragma once
// The popups of a play area, a part its frame owns: adding one over the play area (and handing it
// the play area as the popup may talk to it, a PopupOpener), opening one with the clock's time and
// the narrow-screen placement, the shop, whether a popup blocks the touches below it, freezing the
// play area under a popup and thawing it, and what the Back key closes. The frame hands over the
// play area's nodes with each call.

#include "scene/Node.h"

class PopupLayer;
class PopupOpener;

class PopupHost {
 public:
  // What the Back key does in a play area.
  enum class BackKey { CloseShop, LeaveFromHelpCard, ClosePause, Leave };

  // Adds `popup` to `playarea` at PlayareaFrame::kPopupZ, tagged `tag` unless that is
  // kNodeTagInvalid, with `opener` as the play area it talks to.
  static void add(lumen::Node& playarea, PopupOpener& opener, PopupLayer* popup, int tag);
  // Opens `popup`: placed at (0, 0), showing `secondsLeft`, added as above, then squeezed for the
  // narrow screen.
  static void open(lumen::Node& playarea, PopupOpener& opener, PopupLayer* popup, int secondsLeft, int tag);
  // The shop of power `power` at PlayareaFrame::kShopTag (play already frozen).
  static void openShop(lumen::Node& playarea, PopupOpener& opener, int power);
  // Whether a popup of `playarea` keeps touches from the play area.
  static bool hasModal(const lumen::Node& playarea);
  // Freezes (or thaws) `hud` with its clock, `playarea`, `powerBar`, every child of the play area,
  // `objectLayer` and every child of it.
  static void setFrozen(bool frozen, lumen::Node& playarea, lumen::Node* hud, lumen::Node* powerBar,
                        lumen::Node* objectLayer);
  // What the Back key does: close the shop, leave from the mode's help card (`helpCardTag`), close
  // the pause popup (`pauseTag`), or leave the level.
  static BackKey backKey(const lumen::Node& playarea, int helpCardTag, int pauseTag);
};
