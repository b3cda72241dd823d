// The host's engine steps as the JNI entry points run them: one launch per test process (the
// application object lives for the process, as on the phone).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "Globals.h"
#include "NativeHost.h"
#include "core/Director.h"
#include "data/PropertyList.h"
#include "data/UserDefault.h"
#include "demoClass.h"
#include "platform/Platform.h"
#include "scene/Scene.h"

namespace host = quillbrook::android;

namespace {

constexpr int64_t kSecond = 1'000'000'000;

class NativeHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qb_android_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    host::setContentDirectory(QB_CONTENT_DIR);
    host::setWritableDirectory(dir_);
    host::setDeviceLanguage("en");
    host::surfaceCreated(1024, 768);
    ASSERT_TRUE(host::launched());
  }
  void TearDown() override {
    // The store writes on a thread of its own: let it finish before its folder goes.
    lumen::UserDefault::instance().waitForWrites();
    std::filesystem::remove_all(dir_);
  }

  std::string storeFile() const { return dir_ + "/UserDefault.plist"; }

  std::string dir_;
};

TEST_F(NativeHostTest, FrameStepsFollowTheHostClockWithinLimits) {
  lumen::Director& director = lumen::Director::getInstance();
  const int64_t t0 = 5 * kSecond;
  struct Step {
    int64_t at;
    float expected;
  };
  const Step steps[] = {
      {t0, 1.0f / 60},              // the first frame: one frame interval
      {t0 + kSecond / 100, 0.01f},  // the time since the last frame
      {t0 + 20 * kSecond, 0.25f},   // a stall counts as a quarter second at most
      {t0 + 19 * kSecond, 0.0f},    // a clock that went back advances nothing
      {t0 + 19 * kSecond + kSecond / 50, 0.02f},
      {INT64_MIN, 0.0f},       // a jump far back: nothing, and no overflow
      {INT64_MAX, 1.0f / 60},  // after a negative time the next frame counts as a first one
      {0, 0.0f},
      {kSecond / 100, 0.01f},
  };
  for (const Step& s : steps) {
    host::renderFrame(s.at);
    EXPECT_NEAR(director.getDeltaTime(), s.expected, 1e-6) << s.at;
  }

  // In the background no frame runs; the first one back steps one interval, not the time away.
  const unsigned long frames = director.getTotalFrames();
  host::pause();
  host::renderFrame(t0 + 30 * kSecond);
  EXPECT_EQ(director.getTotalFrames(), frames);
  host::resume();
  host::renderFrame(t0 + 90 * kSecond);
  EXPECT_EQ(director.getTotalFrames(), frames + 1);
  EXPECT_NEAR(director.getDeltaTime(), 1.0f / 60, 1e-6);
}

// Touches from the host: a position that is not a number is refused, one far off the screen (the
// largest float) is clamped and played without overflow.
TEST_F(NativeHostTest, TouchPositionsAreRefusedOrClampedWhereTheyEnter) {
  lumen::Director& director = lumen::Director::getInstance();
  host::renderFrame(7 * kSecond);
  const size_t before = director.queuedInputCount();
  host::touch(lumen::TouchPhase::Began, 0, std::numeric_limits<float>::quiet_NaN(), 100);
  host::touch(lumen::TouchPhase::Began, 1, 100, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(director.queuedInputCount(), before);
  for (lumen::TouchPhase phase :
       {lumen::TouchPhase::Began, lumen::TouchPhase::Moved, lumen::TouchPhase::Ended})
    host::touch(phase, 0, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
  EXPECT_EQ(director.queuedInputCount(), before + 3);
  host::renderFrame(7 * kSecond + kSecond / 60);
  EXPECT_EQ(director.queuedInputCount(), 0u);
}

TEST_F(NativeHostTest, CallbacksFromAnotherThreadRunOnTheEngineThreadWhileFramesRun) {
  std::mutex mutex;
  std::vector<std::thread::id> boxThreads;
  lumen::Platform::setMessageBoxHandler([&](const std::string&, const std::string&) {
    std::lock_guard lock(mutex);
    boxThreads.push_back(std::this_thread::get_id());
  });

  constexpr int kRounds = 200;
  std::atomic<bool> done{false};
  std::thread hostThread([&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_TRUE(host::receiveHostCallback("ScaleMyView", std::to_string(40 + i % 50)));
      ASSERT_TRUE(host::receiveHostCallback(i % 2 ? "AdColonyVideoShown" : "isAdColonyAdAvailable", ""));
      host::receiveHostCallback("saveShareCallback", "");
    }
    host::receiveHostCallback("ScaleMyView", "89");
    host::receiveHostCallback("isAdColonyAdAvailable", "");
    done = true;
  });
  int64_t t = kSecond;
  while (!done) host::renderFrame(t += kSecond / 60);
  hostThread.join();
  host::renderFrame(t += kSecond / 60);
  lumen::Platform::setMessageBoxHandler(nullptr);

  EXPECT_FLOAT_EQ(ScalePixels.load(), 90.0f);
  // Every box came, each on the engine thread, and the last report is what is stored.
  ASSERT_EQ(boxThreads.size(), static_cast<size_t>(kRounds + 1));
  for (std::thread::id id : boxThreads) EXPECT_EQ(id, std::this_thread::get_id());
  lumen::UserDefault::instance().waitForWrites();
  std::optional<lumen::PlistValue> stored = lumen::PlistValue::fromFile(storeFile());
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->boolForKey("isAdColonyAdAvailable"));
  EXPECT_FALSE(host::receiveHostCallback("NoSuchCallback", ""));
}

}  // namespace
