#include "ShellTestSupport.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

namespace {

using WeakNodeRefTest = ShellTest;

TEST_F(WeakNodeRefTest, ReadsNullOnceTheNodeIsReleased) {
  lumen::RefPtr<lumen::Scene> scene(lumen::Scene::create());
  lumen::Layer* hud = lumen::Layer::create();
  scene->addChild(hud, 10);
  WeakNodeRef<lumen::Layer> first;
  WeakNodeRef<lumen::Layer> second;
  first = hud;
  second = hud;
  lumen::PoolManager::getInstance().drain();
  EXPECT_EQ(first.get(), hud);
  EXPECT_EQ(second.get(), hud);

  // Removed but still held elsewhere: still readable.
  lumen::RefPtr<lumen::Layer> keep(hud);
  hud->removeFromParent();
  EXPECT_EQ(first.get(), hud);

  keep.reset();  // the last owner lets go
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(second.get(), nullptr);
  EXPECT_FALSE(first);
}

TEST_F(WeakNodeRefTest, ATakenUserObjectSlotMakesTheReferenceReadNull) {
  lumen::RefPtr<lumen::Layer> hud(lumen::Layer::create());
  lumen::RefPtr<lumen::Node> other(lumen::Node::create());
  hud->setUserObject(other.get());
  WeakNodeRef<lumen::Layer> ref;
  ref = hud.get();
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_TRUE(logged("user object"));

  // A watched node that is later given another user object is no longer vouched for.
  lumen::RefPtr<lumen::Layer> watched(lumen::Layer::create());
  ref = watched.get();
  ASSERT_EQ(ref.get(), watched.get());
  watched->setUserObject(other.get());
  EXPECT_EQ(ref.get(), nullptr);
  lumen::PoolManager::getInstance().drain();
}

}  // namespace
