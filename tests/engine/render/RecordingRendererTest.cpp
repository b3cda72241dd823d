// The recording renderer the drawing tests look through: what went into a render target is told
// apart from what reached the screen, and the figures are those of the last frame ended.

#include <gtest/gtest.h>

#include <vector>

#include "core/Director.h"
#include "render/RecordingRenderer.h"
#include "render/Texture2D.h"
#include "scene/RenderTexture.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace lumen {
namespace {

TEST(RecordingRendererTest, KeepsRenderTargetsAndTheFiguresOfTheLastFrame) {
  Director& director = Director::getInstance();
  director.reset();
  RecordingRenderer renderer;
  director.setRenderer(&renderer);
  RefPtr<Texture2D> white = Texture2D::createWithPixels(std::vector<uint8_t>(4 * 4 * 4, 255), 4, 4);
  Scene* scene = Scene::create();
  scene->addChild(Sprite::createWithTexture(white.get()));
  scene->addChild(Sprite::createWithTexture(white.get()));
  director.runWithScene(scene);
  director.stepFrame(1.0f / 60);
  EXPECT_EQ(renderer.flushes(), 1);
  EXPECT_EQ(renderer.lastFrameDrawCalls(), 2);
  EXPECT_EQ(renderer.lastFrameQuads(), 2);
  ASSERT_EQ(renderer.quadTextures().size(), 2u);
  EXPECT_EQ(renderer.quadTextures()[1], white.get());

  RefPtr<RenderTexture> rt = RenderTexture::create(8, 8);
  RefPtr<Sprite> inside = Sprite::createWithTexture(white.get());
  rt->beginWithClear(0, 0, 0, 0);
  rt->drawNode(inside.get());
  rt->end();
  ASSERT_EQ(renderer.targetPasses().size(), 1u);
  EXPECT_EQ(renderer.targetPasses()[0].target, rt->getTexture());
  EXPECT_TRUE(renderer.targetPasses()[0].cleared);
  ASSERT_EQ(renderer.calls().size(), 3u);
  EXPECT_EQ(renderer.calls()[0].target, nullptr);
  EXPECT_EQ(renderer.calls()[2].target, rt->getTexture());
  EXPECT_EQ(renderer.lastFrameDrawCalls(), 2);  // the frame is not over yet

  renderer.clear();
  EXPECT_TRUE(renderer.calls().empty());
  EXPECT_TRUE(renderer.targetPasses().empty());
  director.reset();
}

}  // namespace
}  // namespace lumen
