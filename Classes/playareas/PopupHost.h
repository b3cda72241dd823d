#pragma once
// The popups of a play area, a part its frame owns: opening one over the play area (the clock's time,
// the narrow-screen placement), the shop and the pause popup, whether one blocks the touches below
// it, freezing the play area under a popup and thawing it when the popup closes, and the Back key
// that closes the popup on top or leaves the level.

#include "scene/Node.h"

class PlayareaFrame;
class PopupLayer;

class PopupHost {
 public:
  explicit PopupHost(PlayareaFrame& frame) : frame_(frame) {}

  // Adds a popup at PlayareaFrame::kPopupZ with the clock's time and the narrow-screen squeeze.
  void open(PopupLayer* popup, int tag = lumen::kNodeTagInvalid);
  // The pause popup under the mode's tag; effects paused, play frozen.
  void openPause();
  // Play frozen, then the shop of power `power` at PlayareaFrame::kShopTag.
  void openShop(int power);
  // Whether a popup that keeps touches from the play area is open.
  bool hasModal() const;
  // Freezes the HUD (and its clock), the play area, the power bar, every child of the play area and
  // every child of the object layer.
  void pauseAll();
  // Thaws what pauseAll froze.
  void resumeAll();
  // The Back key: closes the shop, leaves from the mode's help card, closes the pause popup, or
  // leaves the level.
  void back();

 private:
  void setFrozen(bool frozen);

  PlayareaFrame& frame_;
};
