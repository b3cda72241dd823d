// The particle effects and their particle pictures (format: docs/content-formats.md).

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Generator.h"
#include "data/PropertyList.h"

namespace qb::gen {

using namespace art;
using lumen::PlistValue;

namespace {

PlistValue real(double d) {
  return PlistValue::makeReal(d);
}
PlistValue integer(int i) {
  return PlistValue::makeInteger(i);
}
PlistValue reals(std::initializer_list<double> items) {
  PlistValue a = PlistValue::makeArray();
  for (double d : items) a.push(real(d));
  return a;
}
PlistValue colour(double r, double g, double b, double a) {
  return reals({r, g, b, a});
}
PlistValue pair(double x, double y) {
  return reals({x, y});
}

// Particle files keep a fixed real format for stable output: whole numbers as "N.0", others with
// up to six significant digits.
std::string particleReal(double d) {
  // Values within 1e-9 of a whole number take this path, so rounding noise from a division doesn't
  // show: 34 becomes "34.0" and -120 becomes "-120.0". "%.6g" alone would drop the ".0". Others go
  // below: 50 / 1.4 becomes "35.7143".
  if (std::fabs(d - std::round(d)) < 1e-9) return std::to_string(std::llround(d)) + ".0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", d);
  return buf;
}

// The engine writes reals in their shortest exact form; each one is read back and written again in
// the particle form.
std::string withParticleReals(const std::string& xml) {
  static constexpr std::string_view kOpen = "<real>", kClose = "</real>";
  std::string out;
  // Marks the first character not yet copied to the output.
  size_t from = 0;
  for (size_t open; (open = xml.find(kOpen, from)) != std::string::npos;) {
    size_t start = open + kOpen.size();
    size_t close = xml.find(kClose, start);
    // Stays 0 if the text doesn't parse as a number, because from_chars leaves its target alone on
    // failure.
    double d = 0;
    std::from_chars(xml.data() + start, xml.data() + close, d);
    // Copies up to and including the opening tag. The old digits are then skipped by moving on to
    // the closing tag, which the next round or the final append copies.
    out.append(xml, from, start - from);
    out += particleReal(d);
    from = close;
  }
  out.append(xml, from);
  return out;
}

// One particle effect with its defaults. effects() names only what differs from these, and
// toPlist() turns the result into a file.
struct Effect {
  std::string file, texture;
  double duration = -1;
  // Chooses which keys toPlist() writes: 0 gives speed, gravity and acceleration, anything else
  // gives radius and rotation. Fields of the other group are left out of the file without notice.
  int mode = 0;
  // 0 means not set; toPlist() then derives the rate from maxParticles and life.
  double rate = 0;
  int maxParticles = 100;
  // life must not be 0 while rate is unset, since toPlist() divides by it.
  double life = 1, lifeVar = 0, angle = 90, angleVar = 0, speed = 100, speedVar = 0;
  double gx = 0, gy = 0, radial = 0, tangential = 0;
  double startSize = 16, startSizeVar = 0, endSize = -1, endSizeVar = 0;
  double startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
  double posVarX = 0, posVarY = 0;
  // The end colour defaults to alpha 0, so a particle fades out unless an effect says otherwise.
  std::array<double, 4> startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0}, endColor{1, 1, 1, 0},
      endColorVar{0, 0, 0, 0};
  bool additive = false, autoRemove = false;
  int positionType = 0;
  // Used only when mode is not 0. The effects of that kind all set endRadius themselves, so the -1
  // never reaches a file.
  double startRadius = 0, startRadiusVar = 0, endRadius = -1, rotatePerSecond = 0, rotatePerSecondVar = 0;
};

// Fills a dictionary with the keys shared by both modes, adds those of the effect's own mode, and
// passes the finished XML through withParticleReals() so that the numbers keep their fixed form.
std::string toPlist(const Effect& e) {
  PlistValue d = PlistValue::makeDict();
  d.set("format", PlistValue::makeString("lumen-particle"));
  d.set("version", integer(1));
  d.set("texture", PlistValue::makeString(e.texture));
  d.set("duration", real(e.duration));
  d.set("emitterMode", integer(e.mode));
  // The derived rate replaces particles as fast as they die: 60 particles living 1.2 give 50, and
  // 50 times 1.2 is 60 again. A higher rate would run into maxParticles, a lower one would leave
  // part of it unused.
  d.set("emissionRate", real(e.rate > 0 ? e.rate : e.maxParticles / e.life));
  d.set("maxParticles", integer(e.maxParticles));
  d.set("life", real(e.life));
  d.set("lifeVariance", real(e.lifeVar));
  d.set("angle", real(e.angle));
  d.set("angleVariance", real(e.angleVar));
  d.set("sourcePositionVariance", pair(e.posVarX, e.posVarY));
  d.set("positionType", integer(e.positionType));
  d.set("startSize", real(e.startSize));
  d.set("startSizeVariance", real(e.startSizeVar));
  d.set("endSize", real(e.endSize));
  d.set("endSizeVariance", real(e.endSizeVar));
  d.set("startSpin", real(e.startSpin));
  d.set("startSpinVariance", real(e.startSpinVar));
  d.set("endSpin", real(e.endSpin));
  d.set("endSpinVariance", real(e.endSpinVar));
  auto c4 = [](const std::array<double, 4>& c) { return colour(c[0], c[1], c[2], c[3]); };
  d.set("startColor", c4(e.startColor));
  d.set("startColorVariance", c4(e.startColorVar));
  d.set("endColor", c4(e.endColor));
  d.set("endColorVariance", c4(e.endColorVar));
  d.set("blendAdditive", PlistValue::makeBool(e.additive));
  d.set("autoRemoveOnFinish", PlistValue::makeBool(e.autoRemove));
  if (e.mode == 0) {
    d.set("speed", real(e.speed));
    d.set("speedVariance", real(e.speedVar));
    d.set("gravity", pair(e.gx, e.gy));
    d.set("radialAccel", real(e.radial));
    // Effect has no field for this variance, nor for those of tangentialAccel and endRadius, so
    // they are written as constant zeros.
    d.set("radialAccelVariance", real(0));
    d.set("tangentialAccel", real(e.tangential));
    d.set("tangentialAccelVariance", real(0));
  } else {
    d.set("startRadius", real(e.startRadius));
    d.set("startRadiusVariance", real(e.startRadiusVar));
    d.set("endRadius", real(e.endRadius));
    d.set("endRadiusVariance", real(0));
    d.set("rotatePerSecond", real(e.rotatePerSecond));
    d.set("rotatePerSecondVariance", real(e.rotatePerSecondVar));
  }
  return withParticleReals(d.toXml());
}

std::vector<Effect> effects() {
  std::vector<Effect> v;
  // One variable serves all the effects, and each block starts with e = {} to restore the
  // defaults. Without that reset CoinFollow would inherit the 0.3 duration, additive blending and
  // autoRemove of ObjectFindSuccess before it.
  Effect e;
  // Ring of light circling the power button in use.
  e = {};
  e.file = "OnPowerAlways.plist", e.texture = "Particle_Glow.png", e.mode = 1, e.maxParticles = 40,
  e.life = 1.0;
  // Equal start and end radii keep the particles on one circle, and an angle variance of 180
  // either way spreads them all round it.
  e.angleVar = 180, e.startRadius = 34, e.endRadius = 34, e.rotatePerSecond = 200, e.startSize = 18,
  e.endSize = 6;
  e.startColor = {1, 0.85, 0.4, 1}, e.endColor = {1, 0.5, 0.1, 0}, e.additive = true;
  v.push_back(e);
  // Sparkle burst on a found object.
  e = {};
  e.file = "ObjectFindSuccess.plist", e.texture = "Particle_Star.png", e.duration = 0.3, e.maxParticles = 60;
  // A duration of 0.3 at rate 200 makes 60 particles, exactly maxParticles. Change the three
  // together, or the burst is cut short or leaves room unused.
  e.rate = 200, e.life = 0.7, e.lifeVar = 0.2, e.angleVar = 180, e.speed = 160, e.speedVar = 60, e.gy = -120;
  e.startSize = 22, e.startSizeVar = 8, e.endSize = 4, e.startSpinVar = 180, e.endSpin = 360,
  e.endSpinVar = 90;
  e.startColor = {1, 0.95, 0.6, 1}, e.startColorVar = {0, 0.05, 0.3, 0}, e.endColor = {1, 0.6, 0.2, 0};
  e.additive = true, e.autoRemove = true;
  v.push_back(e);
  // Golden trail behind a flying coin.
  e = {};
  e.file = "CoinFollow.plist", e.texture = "Particle_Coin.png", e.maxParticles = 40, e.rate = 50,
  e.life = 0.5;
  // At rate 50 and a longest life of 0.65 about 33 particles are alive at once, within the 40
  // allowed.
  e.lifeVar = 0.15, e.angleVar = 180, e.speed = 20, e.speedVar = 10, e.startSize = 26, e.endSize = 8;
  e.startSpinVar = 60, e.startColor = {1, 1, 1, 1}, e.endColor = {1, 0.8, 0.3, 0}, e.positionType = 0;
  v.push_back(e);
  // Coins bursting out of the coin panel when a reward lands.
  e = {};
  e.file = "CoinRealExplosion.plist", e.texture = "Particle_Coin.png", e.duration = 0.2, e.maxParticles = 24;
  // 0.2 at rate 120 comes to the 24 particles allowed.
  e.rate = 120, e.life = 0.8, e.lifeVar = 0.2, e.angleVar = 180, e.speed = 140, e.speedVar = 40, e.gy = -300;
  e.startSize = 22, e.startSizeVar = 4, e.endSize = 12, e.startSpinVar = 90, e.endSpin = 180;
  e.startColor = {1, 1, 1, 1}, e.endColor = {1, 1, 1, 0}, e.autoRemove = true;
  v.push_back(e);
  // Hint glow: a soft swirl round the hinted object.
  e = {};
  e.file = "RoundParticleWhenPowerApply.plist", e.texture = "Particle_Spark.png", e.mode = 1,
  e.maxParticles = 60;
  // The radius shrinks from about 48 to 18 while the particles turn, which draws them inward in a
  // spiral.
  e.life = 1.2, e.lifeVar = 0.3, e.angleVar = 180, e.startRadius = 48, e.startRadiusVar = 6, e.endRadius = 18;
  e.rotatePerSecond = 160, e.rotatePerSecondVar = 40, e.startSize = 16, e.startSizeVar = 6, e.endSize = 4;
  e.startColor = {0.6, 0.95, 1, 1}, e.endColor = {0.2, 0.6, 1, 0}, e.additive = true;
  v.push_back(e);
  // Highlight pulse ring of powers 2 and 3.
  e = {};
  e.file = "RoundParticleWhenPowerApply2.plist", e.texture = "Particle_Ring.png", e.mode = 1,
  e.maxParticles = 6;
  // Both radii are 0, so the rings stay at the centre and only grow, from 30 to 110. Rate 4 with
  // life 1.2 keeps about five in view, under the limit of 6.
  e.rate = 4, e.life = 1.2, e.angleVar = 180, e.startRadius = 0, e.endRadius = 0, e.startSize = 30,
  e.endSize = 110;
  e.startColor = {1, 0.9, 0.4, 0.9}, e.endColor = {1, 0.6, 0.1, 0}, e.additive = true;
  v.push_back(e);
  // Frost on the clock while time is frozen.
  e = {};
  e.file = "OnTimerParticle.plist", e.texture = "Particle_Snow.png", e.maxParticles = 50, e.life = 1.4;
  e.lifeVar = 0.4, e.angle = 270, e.angleVar = 40, e.speed = 30, e.speedVar = 15, e.gy = -20, e.posVarX = 70;
  e.posVarY = 18, e.startSize = 14, e.startSizeVar = 6, e.endSize = 6, e.startSpinVar = 180, e.endSpin = 180;
  e.startColor = {0.85, 0.95, 1, 1}, e.endColor = {0.6, 0.85, 1, 0}, e.additive = true;
  v.push_back(e);
  // Star burst for a won star, a tapped case or level.
  e = {};
  e.file = "OnLevelComplete.plist", e.texture = "Particle_Star.png", e.duration = 0.4, e.maxParticles = 80;
  // 0.4 at rate 220 would make 88 particles, and with a shortest life of 0.7 none has died by
  // then, so here maxParticles is what limits the burst.
  e.rate = 220, e.life = 1.0, e.lifeVar = 0.3, e.angleVar = 180, e.speed = 220, e.speedVar = 80, e.gy = -200;
  e.startSize = 26, e.startSizeVar = 10, e.endSize = 6, e.startSpinVar = 180, e.endSpin = 540;
  e.startColor = {1, 0.9, 0.4, 1}, e.startColorVar = {0, 0.1, 0.3, 0}, e.endColor = {1, 0.4, 0.1, 0};
  e.additive = true, e.autoRemove = true;
  v.push_back(e);
  // Slow twinkles across the case screen.
  e = {};
  e.file = "LevelScreenBackgroundStar.plist", e.texture = "Particle_Spark.png", e.maxParticles = 40,
  e.rate = 10;
  // The longest life is 4, and 4 times rate 10 is the 40 allowed. Position variances of 512 and
  // 384 either way cover an area of 1024 x 768 round the emitter.
  e.life = 3, e.lifeVar = 1, e.angle = 90, e.angleVar = 30, e.speed = 12, e.speedVar = 6, e.posVarX = 512;
  e.posVarY = 384, e.startSize = 10, e.startSizeVar = 6, e.endSize = 2, e.startColor = {1, 0.95, 0.8, 0.9};
  e.endColor = {1, 0.9, 0.6, 0}, e.additive = true;
  v.push_back(e);
  // A puff of cloud sweeping over the window while the sub-level popup opens.
  e = {};
  e.file = "MagicCloud.plist", e.texture = "Particle_Cloud.png", e.duration = 0.4, e.maxParticles = 42;
  // 0.4 at rate 105 gives the 42 particles allowed.
  e.rate = 105, e.life = 0.9, e.lifeVar = 0.2, e.angleVar = 180, e.speed = 300, e.speedVar = 90;
  e.posVarX = 200, e.posVarY = 120, e.startSize = 150, e.startSizeVar = 40, e.endSize = 250,
  e.startSpinVar = 180;
  e.endSpin = 90, e.startColor = {1, 0.97, 0.9, 0.9}, e.endColor = {0.95, 0.9, 1, 0}, e.autoRemove = true;
  v.push_back(e);
  return v;
}

// Draws one particle picture chosen by its file name. Everything but the coin is painted in white,
// which leaves the colour to the effects. A name that matches no branch ends up as a cloud 32
// pixels wide, so a new texture needs a branch here, and a size below if 32 doesn't suit.
Surface particleTexture(const std::string& name, Context& ctx) {
  if (name == "Particle_Coin.png") return ctx.icon("coin", 32, false);
  int size = name == "Particle_Cloud.png"
                 ? 128
                 : (name == "Particle_Glow.png" || name == "Particle_Ring.png" ? 64 : 32);
  Surface s(size, size);
  cairo_t* cr = s.cr();
  double c = size / 2.0;
  if (name == "Particle_Spark.png" || name == "Particle_Glow.png") {
    glow(cr, c, c, c, c, {1, 1, 1, 1});
    if (name == "Particle_Spark.png") {
      // Two thin ellipses cross over the glow, the first lying and the second upright; with c at
      // 16 each reaches 15.2 from the centre.
      for (int k = 0; k < 2; ++k) {
        ellipse(cr, c, c, k ? 1.5 : c * 0.95, k ? c * 0.95 : 1.5);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_fill(cr);
      }
    }
  } else if (name == "Particle_Star.png") {
    glow(cr, c, c, c, c, {1, 1, 1, 0.6});
    star(cr, c, c, c * 0.92, c * 0.38, 5);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
  } else if (name == "Particle_Ring.png") {
    // With c at 32 the stroke's outer edge lies at 25.6 + 3 = 28.6, which leaves 3.4 pixels for
    // the blur to soften before the picture ends.
    cairo_arc(cr, c, c, c * 0.8, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    // The stroke has to be complete before the blur works on the surface.
    s.finishDrawing();
    blur(s, 3);
  } else if (name == "Particle_Snow.png") {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 2.2);
    // Six arms 60 degrees apart. Each carries one twig, on one side only, that leaves halfway
    // along the arm and ends 0.5 radians further round. The arms and twigs gather in a single path
    // that is stroked once after the loop.
    for (int k = 0; k < 6; ++k) {
      double a = k * M_PI / 3;
      cairo_move_to(cr, c, c);
      cairo_line_to(cr, c + std::cos(a) * c * 0.85, c + std::sin(a) * c * 0.85);
      cairo_move_to(cr, c + std::cos(a) * c * 0.5, c + std::sin(a) * c * 0.5);
      cairo_line_to(cr, c + std::cos(a + 0.5) * c * 0.7, c + std::sin(a + 0.5) * c * 0.7);
    }
    cairo_stroke(cr);
  } else {  // cloud
    // The fixed seed gives the puffs the same places on each run. A puff reaches at most 0.4 +
    // 0.55 = 0.95 of c sideways and 0.8 of c up or down, so none is cut off at the edge.
    Rng rng(5);
    for (int k = 0; k < 9; ++k)
      glow(cr, c + rng.range(-c * 0.4, c * 0.4), c + rng.range(-c * 0.3, c * 0.3), c * rng.range(0.35, 0.55),
           c * rng.range(0.3, 0.5), {1, 1, 1, 0.6});
  }
  return s;
}

}  // namespace

// Queues one job for all the effect files and one for each picture. The jobs share nothing, so
// their order doesn't matter.
void addParticleJobs(std::vector<Job>& jobs) {
  jobs.push_back([](Context& ctx) {
    for (const Effect& e : effects()) ctx.writeText(e.file, toPlist(e));
  });
  // Has to hold each texture name used in effects(); a name missing here would leave its effect
  // file pointing at a picture this function never draws.
  for (const char* t : {"Particle_Spark.png", "Particle_Star.png", "Particle_Coin.png", "Particle_Glow.png",
                        "Particle_Ring.png", "Particle_Snow.png", "Particle_Cloud.png"}) {
    // The pointer is captured by value and points at a string literal, so it stays valid when the
    // job runs after this loop has ended.
    jobs.push_back([t](Context& ctx) {
      Surface s = particleTexture(t, ctx);
      ctx.save(s, t);
    });
  }
}

}  // namespace qb::gen
