/*
 * Checks how the audio engines keep state, record calls as events and pass them on to a backend,
 * without playing any sound. The fixture provides small files for the engine to find, and a fake
 * backend writes the calls that reach it into a list held by the test. Events gather in the global
 * EventRecorder until take() empties it, so each check sees what happened since the last take().
 * The search paths and the global engine are shared by the whole process as well, which is why the
 * fixture puts the paths back after each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "audio/AudioEngine.h"
#include "base/Events.h"
#include "base/Log.h"
#include "data/FileUtils.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("audio-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // The engine looks files up before it plays them, so these must exist. Their content is no
    // real audio; names other than these three count as missing.
    for (const char* name : {"Music.mp3", "Other button.mp3", "Coin.wav"})
      std::ofstream(dir_ / name) << "RIFF";
    // Saved before being replaced, for TearDown to restore.
    savedPaths_ = FileUtils::instance().searchPaths();
    FileUtils::instance().setSearchPaths({dir_.string()});
    EventRecorder::instance().setEnabled(true);
    // The result is dropped on purpose: this throws away events left from before, which would
    // shift the indexes the tests use.
    EventRecorder::instance().take();
  }
  // Undoes SetUp: the recorder is emptied and turned off, and the paths are restored before the
  // folder they point to is deleted.
  void TearDown() override {
    EventRecorder::instance().take();
    EventRecorder::instance().setEnabled(false);
    FileUtils::instance().setSearchPaths(savedPaths_);
    fs::remove_all(dir_);
  }
  // Reduces events to their operation names, so that a whole sequence can be compared at once. It
  // also checks that no other kind of event slipped in.
  static std::vector<std::string> ops(const std::vector<Json>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
      // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
      // function that returns one.
      EXPECT_EQ(e["kind"].asString(), "audio");
      out.push_back(e["op"].asString());
    }
    return out;
  }

  fs::path dir_;
  std::vector<std::string> savedPaths_;
};

// Remembers what reached it, to check what the recording engine forwards.
class FakeBackend : public NullAudioEngine {
 public:
  // The list belongs to the test, so it can still be read after the engine has taken ownership of
  // the backend.
  explicit FakeBackend(std::vector<std::string>* calls) : calls_(calls) {}
  void playBackgroundMusic(const std::string& file, bool loop) override {
    calls_->push_back("music " + file + (loop ? " loop" : ""));
    playing_ = true;
  }
  void stopBackgroundMusic() override { playing_ = false; }
  bool isBackgroundMusicPlaying() const override { return playing_; }
  unsigned playEffect(const std::string& file, bool loop) override {
    calls_->push_back("effect " + file);
    // Ids start at 100, so a backend id is easy to tell from one the recording engine handed out:
    // the first effect is 100, the second 101.
    return 100 + nextId_++;
  }
  void stopEffect(unsigned id) override { calls_->push_back("stop " + std::to_string(id)); }
  void setEffectsVolume(float volume) override {
    // Notes the value as it arrived, before the base class handles it, so the tests can see
    // whether the caller had clamped it already.
    calls_->push_back("effects volume " + std::to_string(volume));
    NullAudioEngine::setEffectsVolume(volume);
  }
  void preloadEffect(const std::string& file) override { calls_->push_back("preload " + file); }

  bool playing_ = false;  // a real backend's track can end by itself

 private:
  std::vector<std::string>* calls_;
  unsigned nextId_ = 0;
};

TEST_F(AudioTest, VolumesAreClampedAndRecordedClamped) {
  struct Case {
    float in;
    float out;
  };
  // NaN fails every comparison, so a plain range check could let it through; here it must become
  // 0. The other rows cover both limits, just beyond them and a value between.
  const Case cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {NAN, 0.0f}};
  RecordingAudioEngine audio;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    audio.setBackgroundMusicVolume(c.in);
    audio.setEffectsVolume(c.in);
    EXPECT_EQ(audio.getBackgroundMusicVolume(), c.out);
    EXPECT_EQ(audio.getEffectsVolume(), c.out);
    // Taken in each round, so exactly the two calls of this case are in it.
    auto events = EventRecorder::instance().take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["op"].asString(), "setBackgroundMusicVolume");
    EXPECT_EQ(events[1]["op"].asString(), "setEffectsVolume");
    // 0.3f widened to double is about 0.300000012, not 0.3. The event must hold the short decimal,
    // so that case is compared with 0.3; 0 and 1 are exact in both types.
    EXPECT_EQ(events[0]["volume"].asNumber(), static_cast<double>(c.out == 0.3f ? 0.3 : c.out));
    EXPECT_EQ(events[1]["volume"].asNumber(), events[0]["volume"].asNumber());
  }
  NullAudioEngine null;
  // The plain engine clamps by itself, without the recording one around it: 7 becomes 1.
  null.setEffectsVolume(7.0f);
  EXPECT_EQ(null.getEffectsVolume(), 1.0f);
}

TEST_F(AudioTest, MusicStateFollowsTheCallsAndEveryCallIsRecorded) {
  RecordingAudioEngine audio;
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  audio.pauseBackgroundMusic();  // nothing playing: stays stopped, not "paused"
  EXPECT_FALSE(audio.isBackgroundMusicPaused());
  audio.playBackgroundMusic("Music.mp3", true);
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());
  EXPECT_EQ(audio.backgroundMusicFile(), "Music.mp3");
  audio.pauseBackgroundMusic();
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  EXPECT_TRUE(audio.isBackgroundMusicPaused());
  audio.resumeBackgroundMusic();
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());
  audio.stopBackgroundMusic();
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  audio.resumeBackgroundMusic();  // a stopped track does not come back
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());

  auto events = EventRecorder::instance().take();
  // Six calls give six events, including the first pause and the last resume, which changed
  // nothing.
  EXPECT_EQ(ops(events), (std::vector<std::string>{"pauseBackgroundMusic", "playBackgroundMusic",
                                                   "pauseBackgroundMusic", "resumeBackgroundMusic",
                                                   "stopBackgroundMusic", "resumeBackgroundMusic"}));
  EXPECT_EQ(events[1]["file"].asString(), "Music.mp3");
  EXPECT_TRUE(events[1]["loop"].asBool());
  // The key is absent for a file that was found, rather than present and false.
  EXPECT_FALSE(events[1].has("missing"));
}

TEST_F(AudioTest, EffectsGetIdsAndLoopingOnesStopAndPause) {
  RecordingAudioEngine audio;
  unsigned tap = audio.playEffect("Other button.mp3");
  unsigned loop = audio.playEffect("Coin.wav", true);
  // 0 is the answer for an effect that could not be played, so a real id must be above it.
  EXPECT_GT(tap, 0u);
  EXPECT_NE(tap, loop);
  // Only the looping effect is tracked; the one-shot tap does not count.
  EXPECT_EQ(audio.loopingEffectCount(), 1u);
  audio.pauseAllEffects();
  EXPECT_TRUE(audio.effectsPaused());
  audio.resumeAllEffects();
  EXPECT_FALSE(audio.effectsPaused());
  audio.stopEffect(loop);
  EXPECT_EQ(audio.loopingEffectCount(), 0u);
  audio.playEffect("Coin.wav", true);
  audio.stopAllEffects();
  EXPECT_EQ(audio.loopingEffectCount(), 0u);
  audio.preloadEffect("Coin.wav");

  auto events = EventRecorder::instance().take();
  EXPECT_EQ(ops(events),
            (std::vector<std::string>{"playEffect", "playEffect", "pauseAllEffects", "resumeAllEffects",
                                      "stopEffect", "playEffect", "stopAllEffects", "preloadEffect"}));
  EXPECT_EQ(events[0]["file"].asString(), "Other button.mp3");
  EXPECT_FALSE(events[0]["loop"].asBool());
  EXPECT_EQ(events[0]["id"].asNumber(), tap);
  // Event 4 is the stopEffect call, and it must name the id that playEffect returned for the loop.
  EXPECT_EQ(events[4]["id"].asNumber(), loop);
}

TEST_F(AudioTest, MissingFileIsLoggedOnceRecordedAndNotPlayed) {
  std::vector<std::string> warnings;
  // Keeps warnings and worse only, so ordinary log lines do not disturb the count below.
  int sink = addLogSink([&](LogLevel level, const std::string& text) {
    if (level >= LogLevel::Warning) warnings.push_back(text);
  });
  std::vector<std::string> calls;
  // With a backend in place, a call forwarded in spite of the missing file would show up in the
  // list.
  RecordingAudioEngine audio(std::make_unique<FakeBackend>(&calls));
  EXPECT_EQ(audio.playEffect("Nope.wav"), 0u);
  EXPECT_EQ(audio.playEffect("Nope.wav", true), 0u);
  audio.playBackgroundMusic("NoMusic.mp3");
  audio.preloadEffect("Nope.wav");
  // Removed before the first ASSERT, which could leave the test early: the sink refers to a local
  // vector.
  removeLogSink(sink);

  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  EXPECT_EQ(audio.loopingEffectCount(), 0u);
  EXPECT_TRUE(calls.empty());
  // Four calls but two warnings: "Nope.wav" is asked for three times and logged once,
  // "NoMusic.mp3" once. All four are still recorded, marked as missing.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("Nope.wav"), std::string::npos);
  EXPECT_NE(warnings[1].find("NoMusic.mp3"), std::string::npos);
  auto events = EventRecorder::instance().take();
  ASSERT_EQ(events.size(), 4u);
  for (const auto& e : events) EXPECT_TRUE(e["missing"].asBool()) << e.dump();
}

TEST_F(AudioTest, BackendReceivesCallsAndAnswersForState) {
  std::vector<std::string> calls;
  auto backend = std::make_unique<FakeBackend>(&calls);
  // Taken before the move, after which the engine owns the backend and the unique_ptr here is
  // empty.
  FakeBackend* raw = backend.get();
  RecordingAudioEngine audio(std::move(backend));
  audio.playBackgroundMusic("Music.mp3", true);
  unsigned id = audio.playEffect("Coin.wav", true);
  audio.stopEffect(id);
  audio.setEffectsVolume(2.0f);
  audio.preloadEffect("Coin.wav");
  // The volume arrives as 1 and not 2, so it was clamped before being forwarded. The stop carries
  // the backend's own id, 100.
  EXPECT_EQ(calls, (std::vector<std::string>{"music Music.mp3 loop", "effect Coin.wav", "stop 100",
                                             "effects volume 1.000000", "preload Coin.wav"}));
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());
  raw->playing_ = false;  // the track ended on its own
  // No call was made on the engine, so the answer can only come from asking the backend.
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  EXPECT_EQ(ops(EventRecorder::instance().take()).size(), 5u);  // still recorded with a backend
}

TEST_F(AudioTest, ABackendAttachedLaterTakesOverTheStateSoFar) {
  RecordingAudioEngine audio;
  audio.setEffectsVolume(0.5f);
  audio.playBackgroundMusic("Music.mp3", true);
  audio.playEffect("Other button.mp3");  // over before the backend comes
  const unsigned loop = audio.playEffect("Coin.wav", true);
  std::vector<std::string> calls;
  audio.attachBackend(std::make_unique<FakeBackend>(&calls));
  // The volume goes first, so nothing starts at the wrong loudness. Then come the music and the
  // effect that is still looping; the finished one-shot is not played again.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"effects volume 0.500000", "music Music.mp3 loop", "effect Coin.wav"}));
  // From now on the backend hears every call, and the looping effect stops by its new id.
  calls.clear();
  // The id was given out before there was a backend, so the engine has to translate it to 100.
  audio.stopEffect(loop);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop 100"}));
  // A second backend is ignored.
  std::vector<std::string> ignored;
  audio.attachBackend(std::make_unique<FakeBackend>(&ignored));
  audio.playEffect("Coin.wav");
  EXPECT_TRUE(ignored.empty());
  EXPECT_EQ(calls.back(), "effect Coin.wav");
}

TEST_F(AudioTest, GlobalInstanceDefaultsToRecording) {
  AudioEngine::setInstance(std::make_unique<NullAudioEngine>());
  EXPECT_EQ(dynamic_cast<RecordingAudioEngine*>(&AudioEngine::instance()), nullptr);
  // Null clears the engine set above, and the next instance() supplies a recording one. This also
  // keeps the silent engine from staying in place for later tests.
  AudioEngine::setInstance(nullptr);
  auto* recording = dynamic_cast<RecordingAudioEngine*>(&AudioEngine::instance());
  ASSERT_NE(recording, nullptr);
  AudioEngine::instance().playEffect("Coin.wav");
  EXPECT_EQ(EventRecorder::instance().take().size(), 1u);
}

}  // namespace
}  // namespace lumen
