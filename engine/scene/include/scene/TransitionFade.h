#pragma once
// Scene transitions. While one runs it is the running scene: it draws the outgoing and incoming
// scenes itself and touches are not delivered. At its end the incoming scene becomes the running
// scene without entering a second time.

#include "base/Color.h"
#include "scene/Scene.h"

namespace lumen {

class TransitionScene : public Scene {
 public:
  Scene* getInScene() const { return in_.get(); }
  Scene* getOutScene() const { return out_.get(); }
  float getDuration() const { return duration_; }

  void onEnter() override;
  void onExit() override;
  void cleanup() override;
  void describe(Json& out) const override;

 protected:
  TransitionScene() = default;
  bool initWithDuration(float duration, Scene* scene);
  // Hands the window to the incoming scene.
  void finish();
  // Called every frame with the fraction of the transition done, 0 to 1.
  virtual void progress(float t) {}

  RefPtr<Scene> in_;
  RefPtr<Scene> out_;
  float duration_ = 0;
  double elapsed_ = 0;
  bool finishing_ = false;
  bool inEntered_ = false;
  bool handedOver_ = false;
};

// The old scene fades to a colour, then the new one appears out of it.
class TransitionFade : public TransitionScene {
 public:
  static TransitionFade* create(float duration, Scene* scene, const Color3B& color = Color3B::BLACK);

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) override;
  // Opacity of the colour cover now (0 to 255).
  uint8_t getCoverOpacity() const { return cover_; }

 protected:
  TransitionFade() = default;
  void progress(float t) override;

 private:
  Color3B color_;
  uint8_t cover_ = 0;
  bool showIn_ = false;
};

}  // namespace lumen
