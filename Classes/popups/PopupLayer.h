#pragma once
// The common frame of the layers opened inside a play area: the modal backdrop that swallows every
// touch, the panel picture, image buttons alone in their own menus, plates with a label, and the
// play area that opened the popup.

#include <functional>
#include <string>
#include <vector>

#include "Globals.h"
#include "NodeFactory.h"
#include "base/Geometry.h"
#include "scene/Layer.h"

namespace lumen {
class Label;
class Menu;
class MenuItem;
class Scene;
class Sprite;
}  // namespace lumen

// The play area a popup was opened over, as the popup sees it. The play area hands it over when it
// adds the popup (PopupHost); a popup added any other way has none.
class PopupOpener {
 public:
  // Play resumes under the popup that closes.
  virtual void ResumeAllActionsAndScheduler() = 0;
  // The first-play tutorial's last step; only the classic play area acts on it.
  virtual void finishTutorial() {}

 protected:
  ~PopupOpener() = default;
};

class PopupLayer : public lumen::Layer {
 public:
  // The play area's tag in its scene.
  static constexpr int kPlayareaTag = 151617;

  // The time label shows `seconds` in the clock format (popups without one ignore it).
  virtual void SetTime(int seconds);
  // A sprite at a design point with the standard scale, added to `parent`; null for a missing picture.
  lumen::Sprite* createSprite(lumen::Node* parent, const std::string& name, float x, float y);
  // Enables the Back key; scheduled once, a second after creation.
  virtual void setKeypad_enable() { setKeypadEnabled(true); }

  // Whether the popup keeps every touch from the play area below it.
  virtual bool blocksPlayarea() const { return true; }

  // The play area that opened the popup: `playarea` (its node) is `opener`.
  void setOpener(lumen::Node* playarea, PopupOpener* opener);

  // The modal backdrop, once added; null before.
  lumen::MenuItem* backdrop() const { return backdrop_; }
  // Sets the backdrop against the popup's own scale and position, so that a popup placed narrower or
  // shifted still dims and guards the whole of its parent's window.
  void spreadBackdrop();

 protected:
  PopupLayer() = default;

  // The full-window backdrop without action, alone in a menu at the window centre.
  lumen::MenuItem* addBackdrop();
  // A picture without action, standard scale, alone in a menu at the window centre.
  lumen::MenuItem* addPanel(const std::string& file);
  // An image button at a design point, alone in its menu; the menu is remembered for disableButtons().
  lumen::Menu* addButton(const std::string& file, std::function<void()> handler, lumen::Vec2 designPoint);
  // A plate picture at a design point, standard scale; an empty plate when the picture is missing.
  lumen::Sprite* addPlate(const std::string& file, float x, float y,
                          lumen::Size fallback = lumen::Size(250, 60));
  // A label inside a plate at (width / fx, height / fy) of the plate's content size.
  lumen::Label* addPlateLabel(lumen::Sprite* plate, const std::string& text, float fontSize, float fx,
                              float fy, TextAlign align = TextAlign::Right, lumen::Color3B color = kCream);
  // The title plate with its localized title at its centre.
  lumen::Label* addTitle(const std::string& key, float x, float y);
  // The time plate: clock icon and time label.
  lumen::Label* addTimePlate(float x, float y, const std::string& firstText);
  // The coin plate and its label, showing the coin total now.
  lumen::Label* addCoinPlate(float x, float y);
  // Switches off this popup's touches and every button menu, so a second press does nothing.
  void disableButtons();
  // Schedules setKeypad_enable once after 1.0 s.
  void scheduleKeypadEnable();
  // Replaces the running scene with the case screen.
  static void goToCaseScreen();
  // The replay button of the pause and result popups: buttons off, the click, the level afresh.
  void replayLevel();
  // The case screen button of the pause and result popups: buttons off, the click, the case screen.
  void backToCaseScreen();
  // The play area that opened the popup while it is the running scene's play area (tag 151617);
  // null otherwise, and then a popup that closes only removes itself.
  PopupOpener* playingOpener() const;
  // Shows the coin total now on coinLabel (a popup's per-frame refresh).
  void refreshCoinLabel();
  // A new scene holding `popup` alone.
  static lumen::Scene* sceneOf(PopupLayer* popup);
  // Stops every effect and leaves for the case screen: the Back key of the result popups.
  void leaveWithBackKey();

  std::vector<lumen::Menu*> buttonMenus;
  lumen::Label* timeLabel = nullptr;
  lumen::Label* coinLabel = nullptr;

 private:
  lumen::MenuItem* backdrop_ = nullptr;
  WeakNodeRef<lumen::Node> openerNode_;
  PopupOpener* opener_ = nullptr;
};
