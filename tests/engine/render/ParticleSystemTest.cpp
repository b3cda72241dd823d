// Particle effects from particle property lists: timed and endless emission, restart and stop,
// auto-removal, pausing, bad files and bad values.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Log.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "render/ImageWriter.h"
#include "render/RecordingRenderer.h"
#include "render/TextureCache.h"
#include "scene/ParticleSystem.h"
#include "scene/Scene.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// Drives real particle effects frame by frame and checks them by count, parent, configuration and
// recorded vertices, with no GL needed. A test writes a small plist into a private folder, creates
// the effect from it by file name, adds it to the running scene and steps the director, since time
// passes for an effect only through those steps. Drawing goes straight from the effect into a
// RecordingRenderer. The fixture's folder, search path and scene must be in place before an effect
// is created, and they are undone after the test because the director, texture cache and file
// search are shared singletons.
class ParticleSystemTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side out of each other's folder.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qb_particles_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // An opaque white picture, 8 wide and 4 high; ParticlesMoveAsConfigured relies on this 2:1
    // shape.
    ASSERT_TRUE(writePng((dir_ / "Spark.png").string(), std::vector<uint8_t>(8 * 4 * 4, 255), 8, 4));
    FileUtils::instance().setSearchPaths({dir_.string()});
    scene_ = Scene::create();
    Director::getInstance().runWithScene(scene_.get());
  }
  // The director is reset while scene_ still holds its reference, so the scene cannot die under
  // it. The cache is emptied because later tests write Spark.png again under the same name.
  void TearDown() override {
    Director::getInstance().reset();
    scene_.reset();
    TextureCache::getInstance().removeAllTextures();
    FileUtils::instance().setSearchPaths({});
    fs::remove_all(dir_);
  }

  // A plist with the given extra entries after the texture.
  void write(const std::string& name, const std::string& entries) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before create() reads it.
    std::ofstream(dir_ / name) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               << "<key>texture</key><string>Spark.png</string>" << entries
                               << "</dict></plist>\n";
  }

  // Steps whole frames of 1/60 s. Adding 0.5 rounds to the nearest count, so a product just under
  // a whole number does not lose a frame: 0.4 s gives 24 steps.
  static void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i)
      Director::getInstance().stepFrame(1.0f / 60);
  }

  fs::path dir_;
  // The fixture's own reference, which also lets tests compare parents with the scene.
  RefPtr<Scene> scene_;
};

// Emission ends at 0.5 s and the last particles die by about 0.75 s. The checks fall at 0.4 s
// (emitting), 0.6 s (stopped, particles left) and 0.95 s (empty and removed). About 50 particles
// are born in all, so the limit of 500 plays no part.
TEST_F(ParticleSystemTest, TimedEffectStopsEmittingAndRemovesItselfWhenAsked) {
  write("Burst.plist",
        "<key>duration</key><real>0.5</real><key>emissionRate</key><real>100</real>"
        "<key>maxParticles</key><integer>500</integer><key>life</key><real>0.25</real>"
        "<key>autoRemoveOnFinish</key><true/>");
  // This reference keeps the effect alive after it leaves the scene, so the last checks can still
  // read it.
  RefPtr<ParticleSystem> burst = ParticleSystem::create("Burst.plist");
  ASSERT_TRUE(burst->isLoaded());
  scene_->addChild(burst.get());
  run(0.4f);
  EXPECT_TRUE(burst->isActive());
  // Alive now: those born in the last quarter second, at 100 per second.
  EXPECT_NEAR(static_cast<int>(burst->getParticleCount()), 25, 3);
  run(0.2f);
  EXPECT_FALSE(burst->isActive());
  EXPECT_EQ(burst->getParent(), scene_.get());  // still finishing its particles
  run(0.35f);
  EXPECT_EQ(burst->getParticleCount(), 0u);
  EXPECT_EQ(burst->getParent(), nullptr);
}

TEST_F(ParticleSystemTest, EndlessEffectRestartsAndStops) {
  write("Glow.plist", "<key>maxParticles</key><integer>40</integer><key>life</key><real>1</real>");
  RefPtr<ParticleSystem> glow = ParticleSystem::create("Glow.plist");
  // The plist gives no duration, which means endless.
  EXPECT_FLOAT_EQ(glow->getDuration(), ParticleSystem::kDurationInfinity);
  EXPECT_FLOAT_EQ(glow->getEmissionRate(), 40);  // maxParticles / life
  scene_->addChild(glow.get());
  run(3);
  EXPECT_TRUE(glow->isActive());
  EXPECT_LE(glow->getParticleCount(), 40u);  // emission waits while full
  // Two places of slack allow for particles that have died and are not yet replaced.
  EXPECT_GE(glow->getParticleCount(), 38u);

  glow->stopSystem();
  // Longer than the life of 1 s, so even a particle born just before the stop is gone.
  run(1.1f);
  EXPECT_EQ(glow->getParticleCount(), 0u);
  EXPECT_EQ(glow->getParent(), scene_.get());  // no auto-remove by default

  glow->resetSystem();
  EXPECT_TRUE(glow->isActive());
  run(0.5f);
  // Half a second at 40 per second gives about 20.
  EXPECT_GT(glow->getParticleCount(), 15u);
  glow->resetSystem();
  // No frame runs in between: the reset itself drops the live particles.
  EXPECT_EQ(glow->getParticleCount(), 0u);
}

// With a life of 5 s nothing dies during the test, so the count can change only by new births.
// Gravity makes any movement show in the vertices.
TEST_F(ParticleSystemTest, PausedEffectIsFrozen) {
  write("Snow.plist",
        "<key>gravity</key><array><real>0</real><real>-50</real></array><key>life</key><real>5</real>");
  RefPtr<ParticleSystem> snow = ParticleSystem::create("Snow.plist");
  scene_->addChild(snow.get());
  run(0.5f);
  size_t count = snow->getParticleCount();
  // Must hold before vertices[0] is read below.
  ASSERT_GT(count, 0u);
  RecordingRenderer before;
  snow->draw(before, AffineTransform::identity(), 255);
  snow->pauseSchedulerAndActions();
  run(1);
  EXPECT_EQ(snow->getParticleCount(), count);
  RecordingRenderer after;
  snow->draw(after, AffineTransform::identity(), 255);
  ASSERT_EQ(after.calls().size(), 1u);
  // Four corners for each particle's quad.
  EXPECT_EQ(after.calls()[0].vertices.size(), count * 4);
  // Compared exactly, since a paused particle must not move at all.
  EXPECT_EQ(after.calls()[0].vertices[0].y, before.calls()[0].vertices[0].y);
  snow->resumeSchedulerAndActions();
  // The default 100 particles over a life of 5 s make 20 per second, so about 4 are born here.
  run(0.2f);
  EXPECT_GT(snow->getParticleCount(), count);
}

TEST_F(ParticleSystemTest, ParticlesMoveAsConfigured) {
  // Straight up at 100 points/s, one particle, no variance; additive blending.
  write("Up.plist",
        "<key>maxParticles</key><integer>1</integer><key>life</key><real>10</real><key>emissionRate</"
        "key><real>60</real>"
        "<key>speed</key><real>100</real><key>startSize</key><real>8</real><key>blendAdditive</key><true/>");
  RefPtr<ParticleSystem> up = ParticleSystem::create("Up.plist");
  scene_->addChild(up.get());
  run(1);
  // The limit of one and the life of 10 s leave a single particle, born in the first frames, to
  // follow.
  ASSERT_EQ(up->getParticleCount(), 1u);
  RecordingRenderer r;
  up->draw(r, AffineTransform::identity(), 255);
  ASSERT_EQ(r.calls().size(), 1u);
  EXPECT_EQ(r.calls()[0].blend, (BlendFunc{blend::SrcAlpha, blend::One}));
  const auto& v = r.calls()[0].vertices;
  // Corners come as bottom left, bottom right, top left, top right, so 0 and 3 are opposite and
  // their mean is the centre.
  float centerX = (v[0].x + v[3].x) / 2, centerY = (v[0].y + v[3].y) / 2;
  EXPECT_NEAR(centerX, 0, 0.01f);
  // One frame's travel is about 1.7 points, so the tolerance covers a birth a frame late.
  EXPECT_NEAR(centerY, 100, 2.5f);         // about a second's travel
  EXPECT_NEAR(v[1].x - v[0].x, 8, 0.01f);  // start size is the width
  EXPECT_NEAR(v[2].y - v[0].y, 4, 0.01f);  // height keeps the picture's shape
}

TEST_F(ParticleSystemTest, BadFilesAndValuesAreLoggedAndSafe) {
  std::vector<std::string> warnings;
  // The sink holds a reference to the local vector, so it must be removed before the vector goes
  // out of scope.
  int sink = addLogSink([&](LogLevel level, const std::string& text) {
    if (level >= LogLevel::Warning) warnings.push_back(text);
  });
  RefPtr<ParticleSystem> missing = ParticleSystem::create("Nothing.plist");
  // Cut off in mid-element, so the parse fails, unlike the missing file above.
  std::ofstream(dir_ / "Broken.plist") << "<plist><dict><key>life</key>";
  RefPtr<ParticleSystem> broken = ParticleSystem::create("Broken.plist");
  // Well-formed XML with values of the wrong type: an array for a count and a word for a number.
  write("Odd.plist", "<key>maxParticles</key><array/><key>life</key><string>soon</string>");
  RefPtr<ParticleSystem> odd = ParticleSystem::create("Odd.plist");
  removeLogSink(sink);

  // create() still gives an object on failure, and that object must bear being added to a scene
  // and stepped.
  for (ParticleSystem* p : {missing.get(), broken.get()}) {
    EXPECT_FALSE(p->isLoaded());
    EXPECT_FALSE(p->isActive());
    scene_->addChild(p);
  }
  run(0.2f);
  EXPECT_EQ(missing->getParticleCount(), 0u);
  auto mentions = [&](const std::string& what) {
    return std::any_of(warnings.begin(), warnings.end(),
                       [&](const auto& w) { return w.find(what) != w.npos; });
  };
  EXPECT_TRUE(mentions("Nothing.plist"));
  EXPECT_TRUE(mentions("Broken.plist"));
  EXPECT_TRUE(mentions("\"maxParticles\""));
  EXPECT_TRUE(mentions("\"life\""));
  // Bad values do not fail the load; each keeps its default, here 100 particles and a life of 1 s.
  EXPECT_TRUE(odd->isLoaded());
  EXPECT_EQ(odd->getTotalParticles(), 100u);
  EXPECT_FLOAT_EQ(odd->config().life, 1);
}

// The engine's format name and the name older files carry load quietly; any other name is logged,
// and the file is still read.
TEST_F(ParticleSystemTest, FormatNamesOtherThanTheEnginesAreLogged) {
  const struct {
    const char* format;
    bool logged;
  } cases[] = {{"lumen-particle", false}, {"quillbrook-particle", false}, {"other-particle", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    std::vector<std::string> warnings;
    // Added and removed in each round, as the vector it fills lives for one round only.
    int sink = addLogSink([&](LogLevel level, const std::string& text) {
      if (level >= LogLevel::Warning) warnings.push_back(text);
    });
    const std::string file = std::string(c.format) + ".plist";
    write(file, std::string("<key>format</key><string>") + c.format + "</string>");
    RefPtr<ParticleSystem> named = ParticleSystem::create(file);
    removeLogSink(sink);
    EXPECT_TRUE(named->isLoaded());
    const bool logged = std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
      return w.find("unknown particle format") != w.npos && w.find(c.format) != w.npos;
    });
    EXPECT_EQ(logged, c.logged);
  }
}

// Numbers no effect uses (huge, infinite, NaN) keep their defaults: no count, mode or colour is
// made from them.
TEST_F(ParticleSystemTest, NumbersOutOfRangeKeepTheirDefaults) {
  std::vector<std::string> warnings;
  int sink = addLogSink([&](LogLevel level, const std::string& text) {
    if (level >= LogLevel::Warning) warnings.push_back(text);
  });
  // 1e30 fits a float but no integer count, 1e300 exceeds even a float, and 10000000000 exceeds 32
  // bits.
  write(
      "Wild.plist",
      "<key>maxParticles</key><real>1e30</real><key>emitterMode</key><real>nan</real>"
      "<key>positionType</key><real>-inf</real><key>life</key><real>nan</real>"
      "<key>lifeVariance</key><string>1e300</string><key>emissionRate</key><integer>10000000000</integer>"
      "<key>startColor</key><array><real>nan</real><real>1e30</real><real>0.5</real><real>1</real></array>");
  RefPtr<ParticleSystem> wild = ParticleSystem::create("Wild.plist");
  removeLogSink(sink);

  ASSERT_TRUE(wild->isLoaded());
  const ParticleSystem::Config& c = wild->config();
  EXPECT_EQ(c.maxParticles, 100u);
  EXPECT_EQ(c.mode, ParticleSystem::Mode::Gravity);
  EXPECT_EQ(c.positionType, ParticleSystem::PositionType::Free);
  EXPECT_FLOAT_EQ(c.life, 1);
  EXPECT_FLOAT_EQ(c.lifeVar, 0);
  // Equals the default maxParticles / life, 100 / 1.
  EXPECT_FLOAT_EQ(c.emissionRate, 100);
  EXPECT_FLOAT_EQ(c.startColor.r, 1);
  EXPECT_FLOAT_EQ(c.startColor.g, 1);
  // Each rejected key needs a warning naming both the file and the quoted key.
  for (const char* key : {"maxParticles", "emitterMode", "positionType", "life", "lifeVariance",
                          "emissionRate", "startColor"}) {
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
      return w.find("Wild.plist") != w.npos && w.find(std::string("\"") + key + "\"") != w.npos;
    })) << key;
  }
  scene_->addChild(wild.get());
  // The defaults must also work together: the effect emits and draws.
  run(0.5f);
  EXPECT_GT(wild->getParticleCount(), 0u);
  RecordingRenderer r;
  wild->draw(r, AffineTransform::identity(), 255);
  EXPECT_FALSE(r.calls().empty());
}

}  // namespace
}  // namespace lumen
