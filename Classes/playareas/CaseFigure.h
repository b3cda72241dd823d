#pragma once
// The case figure: the picture "DeadBody_%d.png" of a case, placed at that case's point. The grid,
// single-object and letter play areas all show it.

#include "base/Geometry.h"

namespace lumen {
class Node;
class Sprite;
}  // namespace lumen

// The design point of the figure of case `bunch`; the window centre for a case without a point.
lumen::Vec2 CaseFigurePoint(int bunch);

// Adds the figure of case `bunch` to `parent` at z-order `z`, standard scale, at its case's point.
// Returns the sprite, or null when the picture is missing (logged) or `parent` is null.
lumen::Sprite* AddCaseFigure(lumen::Node* parent, int bunch, int z = 0);
