// One frame of the engine over a tree of 500 nodes: actions, per-frame updates, timers and the
// tree visit, drawn into the renderer that draws nothing (it only counts).

#include <benchmark/benchmark.h>

#include "action/Actions.h"
#include "core/Director.h"
#include "render/NullRenderer.h"
#include "render/Texture2D.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace {

using namespace lumen;

class Spinner : public Sprite {
 public:
  static Spinner* create(Texture2D* texture) {
    auto* s = new Spinner();
    s->initWithTexture(texture, Rect());
    s->autorelease();
    return s;
  }
  void update(float dt) override { setRotation(getRotation() + 90 * dt); }
};

// 10 layers of 49 sprites each (500 nodes with the layers and the scene): every sprite runs a
// looping move-and-fade, a fifth of them update every frame and a fifth have a timer.
void buildScene(Texture2D* texture) {
  Scene* scene = Scene::create();
  Director::getInstance().runWithScene(scene);
  int n = 0;
  for (int l = 0; l < 10; ++l) {
    Layer* layer = Layer::create();
    scene->addChild(layer, l);
    for (int i = 0; i < 49; ++i, ++n) {
      Spinner* sprite = Spinner::create(texture);
      sprite->setPosition(static_cast<float>(20 * i % 1000), static_cast<float>(70 * l + 10));
      layer->addChild(sprite, i % 3);
      sprite->runAction(RepeatForever::create(
          Sequence::create({MoveBy::create(0.5f, Vec2(10, 0)), FadeTo::create(0.25f, 128),
                            MoveBy::create(0.5f, Vec2(-10, 0)), FadeTo::create(0.25f, 255)})));
      if (n % 5 == 0) sprite->scheduleUpdate();
      if (n % 5 == 1) sprite->schedule([sprite](float) { sprite->setScale(1.0f); }, "pulse", 0.1f);
    }
  }
}

void BM_Frame500Nodes(benchmark::State& state) {
  Director& director = Director::getInstance();
  director.reset();
  NullRenderer renderer;
  director.setRenderer(&renderer);
  buildScene(Texture2D::createWithPixels(std::vector<uint8_t>(16 * 16 * 4, 255), 16, 16));
  director.stepFrame(1.0f / 60);
  for (auto _ : state) director.stepFrame(1.0f / 60);
  state.counters["quads"] = renderer.lastFrameQuads();
  director.reset();
}
BENCHMARK(BM_Frame500Nodes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
