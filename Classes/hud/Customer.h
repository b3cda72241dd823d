#pragma once
// One waiting client of the find panel: a card with an animated character, three coins and the
// reward the client still pays. The reward starts high and drops twice as seconds pass, so a quick
// find earns more.

#include <array>

#include "scene/Sprite.h"

namespace lumen {
class Label;
}

class Customer : public lumen::Sprite {
 public:
  // The reward and countdown a new client starts with.
  static constexpr int kStartValue = 45;

  // A new client on its card picture. A missing card picture gives an empty card of the usual size
  // (logged), so the panel and its finds keep working.
  static Customer* create();

  void initOptions();
  void addEvents() {}
  // The reward the client pays now.
  int getCoin() const { return coinValue; }
  int getCountdown() const { return countdown; }

  // Once a second: lowers the reward through the configured stages.
  void tick();

  std::array<lumen::Sprite*, 3> coinIcons{};
  lumen::Label* valueLabel = nullptr;

 protected:
  Customer() = default;

 private:
  void showValue(int value);

  int coinValue = kStartValue;
  int countdown = kStartValue;
};
