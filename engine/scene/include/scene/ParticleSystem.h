#pragma once
// Particle effects loaded from a particle property list (the keys are documented in
// docs/content-formats.md). The emitter sits at the node's position; it updates from the
// scheduler, so a paused node's particles freeze. A finite effect stops emitting after its
// duration; with auto-remove on, its node leaves its parent once the last particle has died.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Color.h"
#include "base/Ref.h"
#include "render/Renderer.h"
#include "scene/Node.h"

namespace lumen {

class Texture2D;

class ParticleSystem : public Node {
 public:
  enum class Mode { Gravity = 0, Radial = 1 };
  enum class PositionType { Free = 0, Relative = 1 };
  static constexpr float kDurationInfinity = -1;

  // A running effect. A missing or unreadable file (or picture) is logged once and gives an
  // effect that never emits, so callers can use the result without checking.
  static ParticleSystem* create(const std::string& plistFile);
  ~ParticleSystem() override;

  // Clears every particle and starts emitting for a new duration.
  void resetSystem();
  // Stops emitting; live particles run out their lives.
  void stopSystem();
  bool isActive() const { return active_; }
  size_t getParticleCount() const { return particles_.size(); }
  // True when the file was read.
  bool isLoaded() const { return loaded_; }

  void setDuration(float seconds) { config_.duration = seconds; }
  float getDuration() const { return config_.duration; }
  void setAutoRemoveOnFinish(bool on) { config_.autoRemove = on; }
  bool isAutoRemoveOnFinish() const { return config_.autoRemove; }
  void setPositionType(PositionType type) { config_.positionType = type; }
  PositionType getPositionType() const { return config_.positionType; }
  void setEmissionRate(float perSecond) { config_.emissionRate = perSecond; }
  float getEmissionRate() const { return config_.emissionRate; }
  size_t getTotalParticles() const { return config_.maxParticles; }
  Texture2D* getTexture() const { return texture_.get(); }
  const BlendFunc& getBlendFunc() const { return blendFunc_; }
  void setBlendFunc(const BlendFunc& blendFunc) { blendFunc_ = blendFunc; }

  void onEnter() override;
  void update(float dt) override;
  void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) override;
  void describe(Json& out) const override;

  struct Config {
    std::string texture;
    float duration = kDurationInfinity;
    Mode mode = Mode::Gravity;
    float emissionRate = 100;
    size_t maxParticles = 100;
    float life = 1, lifeVar = 0;
    float angle = 90, angleVar = 0;
    Vec2 posVar;
    PositionType positionType = PositionType::Free;
    float startSize = 16, startSizeVar = 0, endSize = -1, endSizeVar = 0;
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0};
    Color4F endColor{1, 1, 1, 0}, endColorVar{0, 0, 0, 0};
    bool additive = false;
    bool autoRemove = false;
    // Gravity mode.
    float speed = 100, speedVar = 0;
    Vec2 gravity;
    float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
    // Radial mode.
    float startRadius = 0, startRadiusVar = 0, endRadius = -1, endRadiusVar = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;
  };
  const Config& config() const { return config_; }

 protected:
  ParticleSystem();
  bool initWithFile(const std::string& plistFile);

 private:
  struct Particle {
    Vec2 pos;       // relative to the emitter
    Vec2 startPos;  // the emitter's position in its parent at birth
    Color4F color, deltaColor;
    float size, deltaSize;
    float rotation, deltaRotation;
    float life;
    // Gravity mode.
    Vec2 dir;
    float radialAccel, tangentialAccel;
    // Radial mode.
    float angle, degreesPerSecond, radius, deltaRadius;
  };

  float random11();
  void addParticle();

  Config config_;
  bool loaded_ = false;
  RefPtr<Texture2D> texture_;
  BlendFunc blendFunc_;
  std::vector<Particle> particles_;
  std::vector<Quad> quads_;
  bool active_ = true;
  float elapsed_ = 0;
  float emitCounter_ = 0;
  uint32_t randomState_ = 1;
};

}  // namespace lumen
