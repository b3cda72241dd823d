// Skeleton animations: setup pose, keyframe interpolation, track queues, unknown names, pausing
// and atlas regions.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/Log.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "render/ImageWriter.h"
#include "render/RecordingRenderer.h"
#include "render/TextureCache.h"
#include "scene/Scene.h"
#include "scene/SkeletonAnimation.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// Root, a body 60 up and an arm on the body, pointing right; "idle" (1 s) nods the body,
// "wave" (2 s) turns the arm 90 degrees and back.
constexpr const char* kSkeleton = R"({
  "skeleton": { "format": "quillbrook-skeleton", "version": 1, "width": 100, "height": 120 },
  "bones": [
    { "name": "root" },
    { "name": "body", "parent": "root", "y": 60 },
    { "name": "arm", "parent": "body", "x": 20, "y": 10, "length": 30 }
  ],
  "slots": [
    { "name": "body", "bone": "body", "attachment": "body" },
    { "name": "arm", "bone": "arm", "attachment": "arm", "color": "ff000080" },
    { "name": "hat", "bone": "body" }
  ],
  "attachments": {
    "body": { "body": { "region": "torso", "width": 40, "height": 80 } },
    "arm": { "arm": { "x": 15, "width": 30, "height": 10 } }
  },
  "animations": {
    "idle": { "duration": 1, "bones": { "body": { "translate": [ { "time": 0, "x": 0, "y": 0 },
                                                                 { "time": 0.5, "x": 0, "y": 4 },
                                                                 { "time": 1, "x": 0, "y": 0 } ] } } },
    "wave": { "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 },
                                              { "time": 2, "angle": 0 } ] } } }
  }
})";

constexpr const char* kAtlas =
    "# test atlas\n"
    "page Parts.png 64 128\n"
    "region torso 0 0 40 80\n"
    "region arm 0 80 30 10\n"
    "region bad 50 100 30 30\n"
    "region broken 1 2\n";

class SkeletonAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qb_skeleton_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ASSERT_TRUE(writePng((dir_ / "Parts.png").string(), std::vector<uint8_t>(64 * 128 * 4, 255), 64, 128));
    std::ofstream(dir_ / "Hero.json") << kSkeleton;
    std::ofstream(dir_ / "Hero.atlas") << kAtlas;
    FileUtils::instance().setSearchPaths({dir_.string()});
    scene_ = Scene::create();
    Director::getInstance().runWithScene(scene_.get());
    warnings_.clear();
    sink_ = addLogSink([this](LogLevel level, const std::string& text) {
      if (level >= LogLevel::Warning) warnings_.push_back(text);
    });
  }
  void TearDown() override {
    removeLogSink(sink_);
    Director::getInstance().reset();
    scene_.reset();
    TextureCache::getInstance().removeAllTextures();
    FileUtils::instance().setSearchPaths({});
    fs::remove_all(dir_);
  }

  RefPtr<SkeletonAnimation> hero() {
    RefPtr<SkeletonAnimation> s = SkeletonAnimation::createWithFile("Hero.json", "Hero.atlas", 1.0f);
    scene_->addChild(s.get());
    return s;
  }
  static void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i)
      Director::getInstance().stepFrame(1.0f / 60);
  }
  // Where the arm bone's tip (30 along it) is, in the node's space.
  static Vec2 armTip(const SkeletonAnimation& s) { return s.boneTransform("arm").apply(Vec2(30, 0)); }

  fs::path dir_;
  RefPtr<Scene> scene_;
  std::vector<std::string> warnings_;
  int sink_ = 0;
};

TEST_F(SkeletonAnimationTest, KeysAreInterpolatedLinearlyAndLoop) {
  RefPtr<SkeletonAnimation> s = hero();
  ASSERT_TRUE(s->isLoaded());
  EXPECT_FLOAT_EQ(s->animationDuration("wave"), 2);  // the last key's time
  Vec2 setup = armTip(*s);
  EXPECT_NEAR(setup.x, 50, 1e-3f);
  EXPECT_NEAR(setup.y, 70, 1e-3f);

  ASSERT_TRUE(s->setAnimation(0, "wave", true));
  run(0.5f);  // 45 degrees, counter-clockwise
  Vec2 tip = armTip(*s);
  EXPECT_NEAR(tip.x, 20 + 30 * std::cos(M_PI / 4), 0.05f);
  EXPECT_NEAR(tip.y, 70 + 30 * std::sin(M_PI / 4), 0.05f);
  run(2);  // looped round to the same place
  EXPECT_NEAR(armTip(*s).x, tip.x, 0.05f);
  EXPECT_NEAR(armTip(*s).y, tip.y, 0.05f);
  EXPECT_EQ(s->getCurrentAnimationName(0), "wave");

  // A second track plays at the same time.
  ASSERT_TRUE(s->setAnimation(1, "idle", false));
  run(0.5f);
  EXPECT_NEAR(s->boneTransform("body").ty, 64, 0.05f);
}

TEST_F(SkeletonAnimationTest, QueuedEntriesFollowInOrder) {
  RefPtr<SkeletonAnimation> s = hero();
  ASSERT_TRUE(s->setAnimation(1, "idle", true));
  // With delay 0 the next one starts when the one before has played through once.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(s->addAnimation(1, "idle", false, 0));
    ASSERT_TRUE(s->addAnimation(1, "wave", false, 0));
  }
  EXPECT_EQ(s->queuedAnimationCount(1), 6u);
  run(0.9f);
  EXPECT_EQ(s->getCurrentAnimationName(1), "idle");
  EXPECT_EQ(s->queuedAnimationCount(1), 6u);
  run(0.2f);  // 1.1 s: the queued idle
  EXPECT_EQ(s->queuedAnimationCount(1), 5u);
  run(1);  // 2.1 s: the wave, 0.1 s in
  EXPECT_EQ(s->getCurrentAnimationName(1), "wave");
  EXPECT_NEAR(armTip(*s).y, 70 + 30 * std::sin(9 * M_PI / 180), 0.2f);

  // A positive delay counts from the start of the entry before.
  ASSERT_TRUE(s->setAnimation(2, "wave", false));
  ASSERT_TRUE(s->addAnimation(2, "idle", false, 0.5f));
  run(0.4f);
  EXPECT_EQ(s->getCurrentAnimationName(2), "wave");
  run(0.2f);
  EXPECT_EQ(s->getCurrentAnimationName(2), "idle");
  // setAnimation empties the queue.
  s->setAnimation(1, "wave", true);
  EXPECT_EQ(s->queuedAnimationCount(1), 0u);
}

TEST_F(SkeletonAnimationTest, UnknownAnimationIsLoggedAndIgnored) {
  RefPtr<SkeletonAnimation> s = hero();
  ASSERT_TRUE(s->setAnimation(1, "idle", true));
  EXPECT_FALSE(s->setAnimation(1, "idal", true));
  EXPECT_FALSE(s->addAnimation(1, "idal", false, 0));
  EXPECT_EQ(s->getCurrentAnimationName(1), "idle");
  EXPECT_EQ(s->queuedAnimationCount(1), 0u);
  int mentions = 0;
  for (const auto& w : warnings_) mentions += w.find("\"idal\"") != std::string::npos;
  EXPECT_EQ(mentions, 1);  // once per name
}

TEST_F(SkeletonAnimationTest, PausedSkeletonHoldsItsPose) {
  RefPtr<SkeletonAnimation> s = hero();
  s->setAnimation(0, "wave", true);
  run(0.25f);
  Vec2 held = armTip(*s);
  s->pauseSchedulerAndActions();
  run(0.5f);
  EXPECT_EQ(armTip(*s), held);
  s->resumeSchedulerAndActions();
  run(0.25f);
  EXPECT_NE(armTip(*s), held);
}

TEST_F(SkeletonAnimationTest, SlotsDrawTheirAtlasRegionsInOrder) {
  RefPtr<SkeletonAnimation> s = hero();
  RecordingRenderer r;
  s->draw(r, AffineTransform::identity(), 255);
  ASSERT_EQ(r.calls().size(), 1u);  // one page: one submission
  const auto& v = r.calls()[0].vertices;
  ASSERT_EQ(v.size(), 8u);  // body and arm; the hat slot shows nothing
  // Body: 40 x 80 centred on its bone at (0, 60); region torso at the page's top-left.
  EXPECT_NEAR(v[0].x, -20, 1e-3f);
  EXPECT_NEAR(v[0].y, 20, 1e-3f);
  EXPECT_NEAR(v[3].x, 20, 1e-3f);
  EXPECT_NEAR(v[3].y, 100, 1e-3f);
  EXPECT_NEAR(v[0].u, 0, 1e-6f);
  EXPECT_NEAR(v[0].v, 80.0f / 128, 1e-6f);
  EXPECT_NEAR(v[3].u, 40.0f / 64, 1e-6f);
  EXPECT_NEAR(v[3].v, 0, 1e-6f);
  // Arm: slot colour, half transparent red.
  EXPECT_EQ(v[4].r, 255);
  EXPECT_EQ(v[4].g, 0);
  EXPECT_EQ(v[4].a, 128);
  // The region outside its page and the malformed line were reported with their line numbers.
  auto reported = [&](const char* text) {
    return std::any_of(warnings_.begin(), warnings_.end(),
                       [&](const auto& w) { return w.find(text) != w.npos; });
  };
  EXPECT_TRUE(reported("line 5"));
  EXPECT_TRUE(reported("line 6"));
}

TEST_F(SkeletonAnimationTest, MissingOrBrokenFilesGiveAnEmptySkeleton) {
  std::ofstream(dir_ / "Bad.json") << "{ \"bones\": [ ";
  for (const char* file : {"Nobody.json", "Bad.json"}) {
    RefPtr<SkeletonAnimation> s = SkeletonAnimation::createWithFile(file, "Hero.atlas");
    EXPECT_FALSE(s->isLoaded());
    EXPECT_FALSE(s->setAnimation(0, "idle", true));
    RecordingRenderer r;
    s->draw(r, AffineTransform::identity(), 255);
    EXPECT_TRUE(r.calls().empty());
  }
}

// An atlas line whose numbers overflow when added, an atlas with nothing usable, and skeleton
// numbers beyond any pose: each is logged naming its file, and nothing breaks.
TEST_F(SkeletonAnimationTest, OutOfRangeNumbersAndEmptyAtlasesAreLoggedAndSafe) {
  std::ofstream(dir_ / "Overflow.atlas") << "page Parts.png 64 128\nregion torso 2147483647 0 1 1\n"
                                            "region arm 0 2147483600 30 100\nregion ok 0 0 10 10\n";
  std::ofstream(dir_ / "Empty.atlas") << "";
  std::ofstream(dir_ / "Huge.json")
      << R"({"bones": [{"name": "root", "x": 1e300, "rotation": -1e39, "scaleX": 1e7}],
             "slots": [{"name": "s", "bone": "root", "attachment": "a"}],
             "attachments": {"s": {"a": {"region": "ok", "width": 1e308, "height": 10}}}})";
  auto mentions = [&](const std::string& a, const std::string& b) {
    return std::any_of(warnings_.begin(), warnings_.end(),
                       [&](const std::string& w) { return w.find(a) != w.npos && w.find(b) != w.npos; });
  };

  RefPtr<SkeletonAnimation> overflow = SkeletonAnimation::createWithFile("Hero.json", "Overflow.atlas");
  EXPECT_TRUE(mentions("Overflow.atlas line 2", "outside its page"));
  EXPECT_TRUE(mentions("Overflow.atlas line 3", "outside its page"));
  RefPtr<SkeletonAnimation> empty = SkeletonAnimation::createWithFile("Hero.json", "Empty.atlas");
  EXPECT_TRUE(mentions("Empty.atlas", "no usable region"));
  RefPtr<SkeletonAnimation> huge = SkeletonAnimation::createWithFile("Huge.json", "Overflow.atlas");
  EXPECT_TRUE(mentions("Huge.json", "beyond"));
  ASSERT_TRUE(huge->isLoaded());

  for (SkeletonAnimation* s : {overflow.get(), empty.get(), huge.get()}) {
    RecordingRenderer r;
    s->draw(r, AffineTransform::identity(), 255);
    for (const auto& call : r.calls())
      for (const auto& v : call.vertices) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  }
}

}  // namespace
}  // namespace lumen
