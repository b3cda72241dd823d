/*
 * Looks up a case's point in a table and places its figure sprite there, scaled from design units
 * to the window. A missing picture is logged and leaves the parent unchanged.
 */
#include "CaseFigure.h"

#include <array>
#include <string>

#include "NodeFactory.h"
#include "base/Log.h"
#include "scene/Sprite.h"

namespace {

// Where each case's figure lies in its scene, in design units, for cases 1 to 10.
constexpr std::array<lumen::Vec2, 10> kFigurePoints{{
    {495, 249},
    {751, 237},
    {886, 99},
    {367, 335},
    {699, 165},
    {363, 207},
    {273, 239},
    {111, 197},
    {847, 259},
    {1003, 340},
}};

}  // namespace

lumen::Vec2 CaseFigurePoint(int bunch) {
  // Cases count from 1 and the table from 0: case 10 reads entry 9, while 0 and 11 fall outside
  // and never index it.
  if (bunch < 1 || bunch > static_cast<int>(kFigurePoints.size())) return NodeFactory::windowCentre();
  const lumen::Vec2& p = kFigurePoints[static_cast<size_t>(bunch - 1)];
  return NodeFactory::point(p.x, p.y);
}

lumen::Sprite* AddCaseFigure(lumen::Node* parent, int bunch, int z) {
  if (!parent) return nullptr;
  const std::string file = "DeadBody_" + std::to_string(bunch) + ".png";
  lumen::Sprite* figure = NodeFactory::sprite(file);
  if (!figure) {
    LUMEN_WARN("case figure: missing picture %s, no figure shown", file.c_str());
    return nullptr;
  }
  NodeFactory::setStandardScale(figure);
  figure->setPosition(CaseFigurePoint(bunch));
  parent->addChild(figure, z);
  return figure;
}
