/*
 * Sizes a new scene to the Director's window and centres its anchor, which positioning then
 * ignores.
 */
#include "scene/Scene.h"

#include "core/Director.h"

namespace lumen {

Scene::Scene() {
  ignoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::getInstance().getWinSize());
}

Scene* Scene::create() {
  auto* scene = new Scene();
  scene->autorelease();
  return scene;
}

}  // namespace lumen
