/*
 * Loads a particle effect from a property list and simulates it on the CPU. Each update emits new
 * particles with randomly varied start values, then ages and moves the living ones; draw turns
 * them into a single batch of textured quads. Values that change over a particle's life are stored
 * as rates per second, so a step adds rate times dt. Stopping ends emission only, and living
 * particles play out. A system whose first load fails stays an inert node that neither updates nor
 * draws.
 */
#include "scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "base/Log.h"
#include "base/Random.h"
#include "data/FileUtils.h"
#include "data/PropertyList.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"

namespace lumen {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// True only the first time a key is seen, so an effect created over and over logs a bad file once.
bool reportOnce(const std::string& key) {
  static std::set<std::string> reported;
  return reported.insert(key).second;
}

// Typed reads that log a value of the wrong kind and keep the default.
class Reader {
 public:
  Reader(const PlistValue& root, std::string file) : root_(root), file_(std::move(file)) {}

  float number(const char* key, float fallback) const {
    const PlistValue* v = root_.valueForKey(key);
    if (!v) return fallback;
    double d = 0;
    // Text that converts to 0 counts as a number only if it contains a 0: "0.0" passes, while a
    // word that converts to 0 takes the fallback.
    if (v->isReal() || v->isInteger()) {
      d = v->asDouble();
    } else if (v->isString() && (plist_text::toDouble(v->asString()) != 0 ||
                                 v->asString().find_first_of("0") != std::string::npos)) {
      // Text that reads as a number is accepted, as plist scalar reads allow.
      d = plist_text::toDouble(v->asString());
    } else {
      wrongType(key, "a number");
      return fallback;
    }
    if (!inRange(d)) {
      outOfRange(key);
      return fallback;
    }
    return static_cast<float>(d);
  }
  int integer(const char* key, int fallback) const {
    // The cast cuts toward zero, so 2.9 gives 2. Whole numbers within the reader's limit are exact
    // in a float, so nothing is lost on the way through number().
    return static_cast<int>(number(key, static_cast<float>(fallback)));
  }
  bool boolean(const char* key, bool fallback) const {
    const PlistValue* v = root_.valueForKey(key);
    if (!v) return fallback;
    if (v->isBool() || v->isInteger() || v->isString()) return v->asBool();
    wrongType(key, "a boolean");
    return fallback;
  }
  std::string text(const char* key) const {
    const PlistValue* v = root_.valueForKey(key);
    if (!v) return {};
    if (v->isString()) return v->asString();
    wrongType(key, "a string");
    return {};
  }
  // An array of n numbers.
  bool numbers(const char* key, float* out, size_t n) const {
    const PlistValue* v = root_.valueForKey(key);
    if (!v) return false;
    if (!v->isArray() || v->size() != n) {
      wrongType(key, n == 2 ? "an array of 2 numbers" : "an array of 4 numbers");
      return false;
    }
    // Checks the whole array before the second loop copies it, so out is left untouched when one
    // entry is bad.
    for (size_t i = 0; i < n; ++i) {
      const PlistValue* item = v->itemAt(i);
      if (!item || !(item->isReal() || item->isInteger())) {
        wrongType(key, "an array of numbers");
        return false;
      }
      if (!inRange(item->asDouble())) {
        outOfRange(key);
        return false;
      }
    }
    for (size_t i = 0; i < n; ++i) out[i] = v->itemAt(i)->asFloat();
    return true;
  }
  Vec2 vec2(const char* key, Vec2 fallback) const {
    float v[2];
    return numbers(key, v, 2) ? Vec2(v[0], v[1]) : fallback;
  }
  Color4F color(const char* key, Color4F fallback) const {
    float v[4];
    return numbers(key, v, 4) ? Color4F(v[0], v[1], v[2], v[3]) : fallback;
  }

 private:
  // Every number of an effect (sizes, speeds, times, counts, colours) is far below a million; this
  // also keeps every sum and product of them finite and every count within the int range.
  static constexpr double kLimit = 1e6;
  static bool inRange(double d) { return std::isfinite(d) && std::fabs(d) <= kLimit; }
  void wrongType(const char* key, const char* expected) const {
    LUMEN_WARN("%s: \"%s\" should be %s; the default is used", file_.c_str(), key, expected);
  }
  void outOfRange(const char* key) const {
    LUMEN_WARN("%s: \"%s\" is not a number within +-%g; the default is used", file_.c_str(), key, kLimit);
  }
  // A reference, not a copy: the parsed list must outlive the reader.
  const PlistValue& root_;
  std::string file_;
};

// NaN gives 0.
float clamp01(float v) {
  // The test is v >= 0 because a comparison with NaN is false, which sends NaN to the last branch.
  return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

uint8_t toByte(float unit, float scale) {
  // Adding 0.5 before the cast rounds to the nearest value: 0.5 at scale 255 is 127.5, which
  // becomes 128.
  return static_cast<uint8_t>(clamp01(unit) * scale + 0.5f);
}

}  // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
  auto* system = new ParticleSystem();
  // The result is ignored on purpose of the interface: a caller gets a node even when the file
  // cannot be loaded, so null is not the sign of failure.
  system->initWithFile(plistFile);
  system->autorelease();
  return system;
}

ParticleSystem::ParticleSystem() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
  // A generator of its own keeps the game's random sequence independent of how many particles
  // are emitted, yet follows the engine's seed.
  randomState_ = Random::next() | 1u;
}

ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::initWithFile(const std::string& plistFile) {
  // Off until the load succeeds, so an early return leaves nothing emitting.
  active_ = false;
  if (!FileUtils::instance().isFileExist(plistFile)) {
    if (reportOnce(plistFile)) LUMEN_WARN("Particle file not found: %s", plistFile.c_str());
    return false;
  }
  auto root = PlistValue::fromFile(plistFile);
  if (!root || !root->isDict()) {
    if (root && reportOnce(plistFile)) LUMEN_WARN("Particle file %s is not a dictionary", plistFile.c_str());
    return false;
  }
  Reader r(*root, plistFile);
  Config c;
  // An unknown format is only logged; the fields are read all the same.
  std::string format = r.text("format");
  // Files written before the format took the engine's name say "quillbrook-particle"; they are
  // the same format.
  if (!format.empty() && format != "lumen-particle" && format != "quillbrook-particle")
    LUMEN_WARN("%s: unknown particle format \"%s\"", plistFile.c_str(), format.c_str());
  c.texture = r.text("texture");
  c.duration = r.number("duration", kDurationInfinity);
  c.mode = r.integer("emitterMode", 0) == 1 ? Mode::Radial : Mode::Gravity;
  // Values within the reader's limit are clamped, those beyond it fall back: 500000 becomes
  // 100000, but 2000000 is refused and gives 100.
  c.maxParticles = static_cast<size_t>(std::clamp(r.integer("maxParticles", 100), 0, 100000));
  c.life = r.number("life", 1);
  c.lifeVar = r.number("lifeVariance", 0);
  // Without a rate in the file, the default roughly keeps the system full: 100 particles that live
  // 2 seconds give 50 per second. A life of 0 or less gives 0, which emits nothing.
  c.emissionRate = r.number("emissionRate", c.life > 0 ? static_cast<float>(c.maxParticles) / c.life : 0);
  c.angle = r.number("angle", 90);
  c.angleVar = r.number("angleVariance", 0);
  c.posVar = r.vec2("sourcePositionVariance", Vec2());
  c.positionType = r.integer("positionType", 0) == 1 ? PositionType::Relative : PositionType::Free;
  c.startSize = r.number("startSize", 16);
  c.startSizeVar = r.number("startSizeVariance", 0);
  // -1 is a marker, here and for endRadius: addParticle then keeps the start value for the whole
  // life and ignores the variance.
  c.endSize = r.number("endSize", -1);
  c.endSizeVar = r.number("endSizeVariance", 0);
  c.startSpin = r.number("startSpin", 0);
  c.startSpinVar = r.number("startSpinVariance", 0);
  c.endSpin = r.number("endSpin", 0);
  c.endSpinVar = r.number("endSpinVariance", 0);
  c.startColor = r.color("startColor", Color4F(1, 1, 1, 1));
  c.startColorVar = r.color("startColorVariance", Color4F(0, 0, 0, 0));
  c.endColor = r.color("endColor", Color4F(1, 1, 1, 0));
  c.endColorVar = r.color("endColorVariance", Color4F(0, 0, 0, 0));
  c.additive = r.boolean("blendAdditive", false);
  c.autoRemove = r.boolean("autoRemoveOnFinish", false);
  c.speed = r.number("speed", 100);
  c.speedVar = r.number("speedVariance", 0);
  c.gravity = r.vec2("gravity", Vec2());
  c.radialAccel = r.number("radialAccel", 0);
  c.radialAccelVar = r.number("radialAccelVariance", 0);
  c.tangentialAccel = r.number("tangentialAccel", 0);
  c.tangentialAccelVar = r.number("tangentialAccelVariance", 0);
  c.startRadius = r.number("startRadius", 0);
  c.startRadiusVar = r.number("startRadiusVariance", 0);
  c.endRadius = r.number("endRadius", -1);
  c.endRadiusVar = r.number("endRadiusVariance", 0);
  c.rotatePerSecond = r.number("rotatePerSecond", 0);
  c.rotatePerSecondVar = r.number("rotatePerSecondVariance", 0);
  // The default rate above skips the reader's range check, and dividing by a tiny life can
  // overflow to infinity.
  if (!std::isfinite(c.emissionRate) || c.emissionRate < 0) c.emissionRate = 0;
  config_ = c;

  if (c.texture.empty()) {
    LUMEN_WARN("%s: no particle picture (\"texture\"); the effect draws nothing", plistFile.c_str());
  } else {
    texture_ = TextureCache::getInstance().addImage(c.texture);  // logs a missing picture itself
  }
  blendFunc_ = c.additive ? BlendFunc{blend::SrcAlpha, blend::One}
                          : BlendFunc{blend::SrcAlpha, blend::OneMinusSrcAlpha};
  // Reserves room for at most 1024 particles up front; a larger system grows when it needs to.
  particles_.reserve(std::min<size_t>(c.maxParticles, 1024));
  loaded_ = true;
  active_ = true;
  scheduleUpdate();
  return true;
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  // An unloaded system is not scheduled, as its update would return at once.
  if (loaded_) scheduleUpdate();
}

float ParticleSystem::random11() {
  // xorshift32
  uint32_t x = randomState_;
  // A state of 0 would stay 0 through these shifts; the bit set in the constructor rules that out.
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  randomState_ = x;
  // Maps the state to the range -1 to 1, so base + variance * random11() spreads to both sides:
  // 100 with variance 20 gives 80 to 120.
  return static_cast<float>(x) / 4294967295.0f * 2.0f - 1.0f;
}

// Restarts the effect from time zero with the same settings and drops the living particles at
// once, unlike stopSystem, which lets them finish.
void ParticleSystem::resetSystem() {
  if (!loaded_) return;
  particles_.clear();
  active_ = true;
  elapsed_ = 0;
  emitCounter_ = 0;
}

void ParticleSystem::stopSystem() {
  active_ = false;
  elapsed_ = config_.duration;
  emitCounter_ = 0;
}

void ParticleSystem::addParticle() {
  const Config& c = config_;
  Particle p{};
  p.life = c.life + c.lifeVar * random11();
  // This also keeps the divisions by p.life below away from zero. The caller still charges the
  // emission interval, so its loop goes on to end.
  if (p.life <= 0) return;  // a negative life ends at once
  p.pos = Vec2(c.posVar.x * random11(), c.posVar.y * random11());
  // Where the emitter stood at birth; draw needs it to hold a free particle in place.
  p.startPos = getPosition();

  auto tint = [&](const Color4F& base, const Color4F& var) {
    return Color4F(clamp01(base.r + var.r * random11()), clamp01(base.g + var.g * random11()),
                   clamp01(base.b + var.b * random11()), clamp01(base.a + var.a * random11()));
  };
  Color4F start = tint(c.startColor, c.startColorVar);
  Color4F end = tint(c.endColor, c.endColorVar);
  p.color = start;
  // Change per second over the whole life: alpha from 1 to 0 in 2 seconds gives -0.5.
  p.deltaColor = Color4F((end.r - start.r) / p.life, (end.g - start.g) / p.life, (end.b - start.b) / p.life,
                         (end.a - start.a) / p.life);

  float startSize = std::max(0.0f, c.startSize + c.startSizeVar * random11());
  p.size = startSize;
  if (c.endSize == -1) {
    p.deltaSize = 0;
  } else {
    float endSize = std::max(0.0f, c.endSize + c.endSizeVar * random11());
    p.deltaSize = (endSize - startSize) / p.life;
  }
  float startSpin = c.startSpin + c.startSpinVar * random11();
  float endSpin = c.endSpin + c.endSpinVar * random11();
  p.rotation = startSpin;
  p.deltaRotation = (endSpin - startSpin) / p.life;

  float angle = (c.angle + c.angleVar * random11()) * kDegToRad;
  if (c.mode == Mode::Gravity) {
    float speed = c.speed + c.speedVar * random11();
    p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
    p.radialAccel = c.radialAccel + c.radialAccelVar * random11();
    p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * random11();
  } else {
    float startRadius = c.startRadius + c.startRadiusVar * random11();
    float endRadius = c.endRadius == -1 ? startRadius : c.endRadius + c.endRadiusVar * random11();
    p.radius = startRadius;
    p.deltaRadius = (endRadius - startRadius) / p.life;
    p.angle = angle;
    // Held in radians per second, to match p.angle, which update advances with it.
    p.degreesPerSecond = (c.rotatePerSecond + c.rotatePerSecondVar * random11()) * kDegToRad;
    p.pos = p.pos + Vec2(std::cos(angle), std::sin(angle)) * startRadius;
  }
  particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
  if (!loaded_ || dt <= 0) return;
  const Config& c = config_;
  if (active_ && c.emissionRate > 0) {
    // Seconds between two particles: an emission rate of 50 gives 0.02.
    const float rate = 1.0f / c.emissionRate;
    if (particles_.size() < c.maxParticles) emitCounter_ += dt;
    // Pays out the saved time in whole intervals. With an interval of 0.02 and a step of 0.05, two
    // particles are emitted and 0.01 stays for the next frame.
    while (particles_.size() < c.maxParticles && emitCounter_ > rate) {
      addParticle();
      emitCounter_ -= rate;
    }
    // Emission waits while the system is full; no backlog builds up meanwhile.
    if (particles_.size() >= c.maxParticles) emitCounter_ = std::min(emitCounter_, rate);
  }
  if (active_) {
    elapsed_ += dt;
    // Checked after emission, so the step that passes the duration still emits its share.
    if (c.duration != kDurationInfinity && elapsed_ > c.duration) stopSystem();
  }

  // A dead particle is overwritten by the last one and i stays put, so the one moved in is updated
  // too. This avoids shifting the array but does not keep the particles in order. Particles
  // emitted above are aged by the full dt in this same pass.
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.life -= dt;
    if (p.life <= 0) {
      particles_[i] = particles_.back();
      particles_.pop_back();
      continue;
    }
    if (c.mode == Mode::Gravity) {
      Vec2 radial;
      // At the exact centre there is no outward direction and normalizing would divide by zero, so
      // only gravity acts there.
      if (p.pos.x != 0 || p.pos.y != 0) radial = p.pos.normalized();
      // The outward direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
      Vec2 tangential(-radial.y, radial.x);
      Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
      // Velocity changes before position, so this step already moves with the new velocity.
      p.dir += accel * dt;
      p.pos += p.dir * dt;
    } else {
      p.angle += p.degreesPerSecond * dt;
      p.radius += p.deltaRadius * dt;
      p.pos = Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
    }
    p.color.r = clamp01(p.color.r + p.deltaColor.r * dt);
    p.color.g = clamp01(p.color.g + p.deltaColor.g * dt);
    p.color.b = clamp01(p.color.b + p.deltaColor.b * dt);
    p.color.a = clamp01(p.color.a + p.deltaColor.a * dt);
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    ++i;
  }

  // Has to stay the last statement: removal can drop the last reference to this system, after
  // which its members must not be touched.
  if (!active_ && particles_.empty() && c.autoRemove && getParent()) removeFromParentAndCleanup(true);
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {
  if (!texture_ || particles_.empty() || displayedOpacity == 0) return;
  // At least 1, so the aspect ratio does not divide by zero.
  const float tw = static_cast<float>(std::max(1, texture_->getPixelsWide()));
  const float th = static_cast<float>(std::max(1, texture_->getPixelsHigh()));
  // A particle's size is its width, and the height follows the picture: size 20 with a 64x32
  // texture draws 20 by 10.
  const float aspect = th / tw;
  const Vec2 emitter = getAnchorPointInPoints();
  const Vec2 here = getPosition();
  // The offset of free particles is divided by the scale because nodeToWorld multiplies it back
  // in. Born at x 100 with the emitter now at 140 and scale 2, the local offset is -20, which
  // scales to -40. A scale of 0 is replaced by 1 to avoid dividing by zero.
  const float sx = getScaleX() != 0 ? getScaleX() : 1;
  const float sy = getScaleY() != 0 ? getScaleY() : 1;
  quads_.clear();
  quads_.reserve(particles_.size());
  for (const Particle& p : particles_) {
    Vec2 center = emitter + p.pos;
    // Free particles stay where they were emitted while the emitter moves on.
    if (config_.positionType == PositionType::Free)
      center += Vec2((p.startPos.x - here.x) / sx, (p.startPos.y - here.y) / sy);
    const float hw = p.size / 2, hh = p.size * aspect / 2;
    // Clockwise rotation in a y-up space.
    const float rad = -p.rotation * kDegToRad;
    const float cr = std::cos(rad), sr = std::sin(rad);
    auto corner = [&](float x, float y, float u, float v) {
      // Turns the corner around the particle's centre in node space first; the node's own
      // transform is applied after that.
      Vec2 local(center.x + x * cr - y * sr, center.y + x * sr + y * cr);
      Vec2 w = nodeToWorld.apply(local);
      Vertex out;
      out.x = w.x;
      out.y = w.y;
      out.u = u;
      out.v = v;
      out.r = toByte(p.color.r, 255);
      out.g = toByte(p.color.g, 255);
      out.b = toByte(p.color.b, 255);
      // The node's opacity is the scale here, so particle alpha and node opacity multiply: 0.5 at
      // opacity 200 gives 100.
      out.a = toByte(p.color.a, displayedOpacity);
      return out;
    };
    Quad q;
    // v runs downward in the picture, so the bottom corners take 1 and the top ones 0.
    q.bl = corner(-hw, -hh, 0, 1);
    q.br = corner(hw, -hh, 1, 1);
    q.tl = corner(-hw, hh, 0, 0);
    q.tr = corner(hw, hh, 1, 0);
    quads_.push_back(q);
  }
  renderer.drawQuads(texture_.get(), getShaderProgram(), blendFunc_, quads_.data(), quads_.size());
}

void ParticleSystem::describe(Json& out) const {
  out.set("particles", static_cast<double>(particles_.size()));
  out.set("active", active_);
}

}  // namespace lumen
