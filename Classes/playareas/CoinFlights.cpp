/*
 * Flies a coin to the HUD's coin panel, credits it on landing and turns the level's coins into
 * stars. The caller's callback links flight and landing; coins_ gathers the credited amounts that
 * complete() later grades.
 */
#include "CoinFlights.h"

#include <algorithm>
#include <string>

#include "Globals.h"
#include "HUDLayer.h"
#include "LevelCompleted.h"
#include "NodeFactory.h"
#include "PlayareaFrame.h"
#include "action/Actions.h"
#include "gameConfig.h"
#include "scene/ParticleSystem.h"
#include "scene/Sprite.h"

using lumen::Node;
using lumen::Vec2;

void CoinFlights::fly(HUDLayer& hud, Vec2 worldStart, float touchY, std::function<void(Node*)> landed) {
  lumen::ParticleSystem* coin = NodeFactory::particle("CoinFollow.plist");
  coin->setPosition(hud.convertToNodeSpace(worldStart));
  NodeFactory::setStandardScale(coin);
  hud.addChild(coin, PlayareaFrame::kCoinZ);
  // A tap at the bottom edge flies one second, one at the top edge arrives at once.
  const float height = NodeFactory::windowSize().height;
  // With a height of 800, a touch at 200 gives 1 - 200 / 800 = 0.75 s; the clamp covers touches
  // outside the window.
  const float duration = std::clamp(1.0f - touchY / height, 0.0f, 1.0f);
  const Vec2 panel = hud.coinPanel->getPosition();
  coin->runAction(lumen::Sequence::create({
      lumen::MoveTo::create(duration, Vec2(panel.x - NodeFactory::point(100, 0).x, panel.y)),
      lumen::Hide::create(),
      lumen::CallFuncN::create(std::move(landed)),
  }));
}

bool CoinFlights::land(HUDLayer* hud, int amount, int toComplete) {
  NodeFactory::playEffect("Coin collect.mp3");
  gameConfig::AddCoinValue(amount);
  coins_ += amount;
  if (hud) {
    const Vec2 panel = hud->coinPanel->getPosition();
    NodeFactory::burst(hud, "CoinRealExplosion.plist", Vec2(panel.x - NodeFactory::point(100, 0).x, panel.y),
                       PlayareaFrame::kCoinZ);
  }
  // Compares finds, which countFind() raises separately, not coins landed.
  return finds_ == toComplete;
}

int CoinFlights::starsForCoins(int coins, int count) {
  const double full = gameConfig::coinValueOfCustomerTimerLevel(1);
  const double best = count * full;
  const double earned = coins;
  // The limits are strict: if best is 300, 201 coins earn three stars, 200 earn two and 120 earn
  // one.
  if (earned > best / 1.5) return 3;
  if (earned > best / 2.5) return 2;
  return 1;
}

void CoinFlights::complete(LevelCompleted& popup, int count, HUDLayer* hud) const {
  const int stars = starsForCoins(coins_, count);
  popup.displayStar(stars);
  gameConfig::SetStarsOfLevel(currentBunch, currentLevel, stars);
  // Shows the player's whole coin total, whereas the stars come from this level's coins alone.
  if (hud) NodeFactory::setText(hud->coinLabel, std::to_string(gameConfig::CurrentCoinValue()));
}
