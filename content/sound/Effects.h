#pragma once
// The game's sound effects: how each one is made (dry synthesis) and the sox effect chain that
// finishes it (room, level).

#include <string>
#include <vector>

namespace qb::sound {

struct EffectRecipe {
  std::string file;                 // name the game plays, e.g. "Coin collect.mp3"
  std::vector<float> (*render)();   // dry mono samples at kRate, tail included
  std::vector<std::string> finish;  // sox effects applied after synthesis
  double seconds;                   // final length; the last quarter fades out
};

const std::vector<EffectRecipe>& effectRecipes();

}  // namespace qb::sound
