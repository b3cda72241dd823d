#pragma once
// The card that explains the rules of the grid, find-by-name and find-by-number modes when the
// player enters one: a board with a short localized text, an OK button and a recorded voice reading
// the explanation. The play area stays under it with its clock held (stopTimer) until OK.

#include "PopupLayer.h"
#include "base/Geometry.h"

namespace lumen {
class Label;
class Scene;
}  // namespace lumen

class PlayareaHelp : public PopupLayer {
 public:
  // The card for mode `level` (2 grid, 3 find by name, 4 find by number); null (logged) for any
  // other level, which has no card.
  static PlayareaHelp* create(int level);
  // The card for currentLevel.
  static PlayareaHelp* create();
  // A scene holding one card for currentLevel (not used by the game flow).
  static lumen::Scene* scene();
  // Whether mode `level` has a card.
  static bool hasCardFor(int level);

  // OK: the clock runs again, the voice stops and play resumes; the card goes.
  void Ok_Method();
  void keyBackClicked() override;
  void touchesBegan(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesMoved(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;
  void touchesEnded(const std::vector<lumen::Touch*>& touches, lumen::Event* event) override;

  int mode() const { return level_; }
  lumen::Label* textLabel = nullptr;
  lumen::Label* okLabel = nullptr;
  // Where the last touch was, in the card's space.
  lumen::Vec2 touchPoint;

 protected:
  explicit PlayareaHelp(int level) : level_(level) {}
  void createActor();

 private:
  void storeTouch(const std::vector<lumen::Touch*>& touches);
  int level_;
};
