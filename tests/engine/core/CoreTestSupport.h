#pragma once
// Shared helpers of the core tests: a clean Director per test, frame stepping, the recording renderer,
// captured log lines and injected touches at design coordinates.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Log.h"
#include "core/Director.h"
#include "render/RecordingRenderer.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

namespace lumen::test {

constexpr float kFrame = 1.0f / 60;

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Director::getInstance().reset();
    sink_ = addLogSink([this](LogLevel level, const std::string& text) {
      if (level >= LogLevel::Warning) errors.push_back(text);
    });
  }
  void TearDown() override {
    Director::getInstance().reset();
    removeLogSink(sink_);
  }

  Director& director() { return Director::getInstance(); }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) director().stepFrame(kFrame);
  }
  // A running scene to hang nodes on.
  Scene* runScene() {
    Scene* scene = Scene::create();
    director().runWithScene(scene);
    return scene;
  }
  // Window pixels equal design points in the default 1024 x 768 set-up, with y flipped.
  void touch(TouchPhase phase, float x, float y, int id = 0) {
    director().queueTouch(phase, id, director().convertToUI(Vec2(x, y)));
  }
  void tap(float x, float y) {
    touch(TouchPhase::Began, x, y);
    step();
    touch(TouchPhase::Ended, x, y);
    step();
  }

  std::vector<std::string> errors;

 private:
  int sink_ = 0;
};

// A layer that writes what it receives into a shared log.
class RecordingLayer : public Layer {
 public:
  static RecordingLayer* create(std::string name, std::vector<std::string>* log) {
    auto* layer = new RecordingLayer();
    layer->name_ = std::move(name);
    layer->log_ = log;
    layer->autorelease();
    return layer;
  }
  bool claims = true;
  std::function<void()> onBegan;

  bool touchBegan(Touch*, Event*) override {
    log_->push_back(name_ + ":began");
    if (onBegan) onBegan();
    return claims;
  }
  void touchMoved(Touch*, Event*) override { log_->push_back(name_ + ":moved"); }
  void touchEnded(Touch*, Event*) override { log_->push_back(name_ + ":ended"); }
  void touchesBegan(const std::vector<Touch*>& t, Event*) override {
    log_->push_back(name_ + ":set-began");
    if (onBegan) onBegan();
  }
  void touchesEnded(const std::vector<Touch*>& t, Event*) override { log_->push_back(name_ + ":set-ended"); }
  void keyBackClicked() override {
    log_->push_back(name_ + ":back");
    if (onBack) onBack();
  }
  std::function<void()> onBack;

 private:
  std::string name_;
  std::vector<std::string>* log_ = nullptr;
};

}  // namespace lumen::test
