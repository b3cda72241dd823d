#pragma once
// Coins and grading, a part a play area's frame owns: the coin that flies from a find to the coin
// panel, the finds and coins of the level, the landing that credits a coin, and the grade (stars)
// stored when the level is complete. The frame hands over the HUD and says what a landing does.

#include <functional>

#include "base/Geometry.h"

namespace lumen {
class Node;
}  // namespace lumen

class HUDLayer;
class LevelCompleted;

class CoinFlights {
 public:
  // A coin particle from a design point to the coin panel of `hud`; `landed` runs when it arrives.
  // The flight lasts 1 - touchY / H seconds.
  static void fly(HUDLayer& hud, lumen::Vec2 worldStart, float touchY,
                  std::function<void(lumen::Node*)> landed);
  // A coin landed: credits `amount` (the burst on the coin panel of `hud`, when there is one);
  // true when this landing sees `toComplete` finds, so the level completes.
  bool land(HUDLayer* hud, int amount, int toComplete);
  // Grades the level against `count` full-paying clients, shows the stars on `popup`, stores them
  // and shows the coin total on `hud`.
  void complete(LevelCompleted& popup, int count, HUDLayer* hud) const;
  // The stars that `coins` earn against the reward of `count` full-paying clients.
  static int starsForCoins(int coins, int count);

  int finds() const { return finds_; }
  // One more find; returns the count.
  int countFind() { return ++finds_; }
  void resetFinds() { finds_ = 0; }
  int coins() const { return coins_; }

 private:
  int finds_ = 0;
  int coins_ = 0;
};
