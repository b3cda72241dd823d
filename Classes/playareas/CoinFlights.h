#pragma once
// Coins and grading, a part a play area's frame owns: the coin that flies from a find to the coin
// panel and pays on landing, the finds and coins of the level, the landing that completes the level,
// and the grade (stars) stored when it is complete.

#include "base/Geometry.h"

class PlayareaFrame;

class CoinFlights {
 public:
  explicit CoinFlights(PlayareaFrame& frame) : frame_(frame) {}

  // A coin particle from a design point to the coin panel, paying `amount` when it lands. The flight
  // lasts 1 - touchY / H seconds.
  void fly(lumen::Vec2 worldStart, float touchY, int amount);
  // A coin landed: credit `amount`; the landing that sees every object found schedules the completion.
  void land(int amount);
  // Grades the level, stores its stars and shows the completed popup.
  void complete();
  // The stars that `coins` earn against the reward of `count` full-paying clients.
  static int starsForCoins(int coins, int count);

  int finds() const { return finds_; }
  // One more find; returns the count.
  int countFind() { return ++finds_; }
  void resetFinds() { finds_ = 0; }
  int coins() const { return coins_; }

 private:
  PlayareaFrame& frame_;
  int finds_ = 0;
  int coins_ = 0;
};
