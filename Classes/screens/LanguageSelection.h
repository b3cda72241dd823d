#pragma once
// The language popup of the main screen: every language of the game's table in a vertically
// scrolling list, each row with its flag, code and name. A tap on a row stores the choice, tells
// the host and rebuilds the main screen in that language; the close button closes the popup.

#include <string>
#include <vector>

#include "NavigationLayer.h"

namespace lumen {
class Scene;
class Sprite;
}  // namespace lumen

class VEScrollView;

class LanguageSelection : public NavigationLayer {
 public:
  static constexpr int kBackdropTag = 1000;
  static constexpr int kCloseTag = 1001;
  static constexpr int kCloseZ = 25;
  static constexpr int kListZ = 20;
  // A row's tag is this plus its language id.
  static constexpr int kRowTagBase = 10000;
  // The mark on the row of the language in use, a child of that row.
  static constexpr int kInUseMarkTag = 1002;

  static LanguageSelection* create();
  // A scene holding the popup on its own.
  static lumen::Scene* scene();

  // The scroll view's tap report: `sender` is the row that was tapped.
  void scrollTouchHandler(lumen::Ref* sender);

  lumen::Sprite* backdrop = nullptr;
  lumen::Sprite* closeButton = nullptr;
  VEScrollView* list = nullptr;

 protected:
  void touchEnded(const std::vector<lumen::Touch*>& touches) override;
  LanguageSelection() = default;
  bool init();

 private:
  void buildRows();
};
