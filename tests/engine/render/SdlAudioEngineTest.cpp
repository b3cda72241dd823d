// SDL_mixer sound on SDL's dummy audio driver: music states, effects, volumes, missing files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "audio/sdl/SdlAudioEngine.h"
#include "base/Log.h"
#include "data/FileUtils.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// A short 16-bit mono WAV of a tone.
void writeWav(const fs::path& path, float seconds) {
  // The fraction is cut off: 0.2 s gives 4410 samples, so 8820 bytes of data after a 44-byte
  // header.
  const uint32_t rate = 22050, samples = static_cast<uint32_t>(rate * seconds);
  std::ofstream out(path, std::ios::binary);
  // Both helpers write the host's own byte order, which matches WAV's little-endian fields only on
  // a little-endian machine.
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size leaves out the first 8 bytes: 36 more header bytes plus the data, 8856 for 4410
  // samples.
  u32(36 + samples * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(samples * 2);
  // A step of 0.125 radians at 22050 Hz is a tone of about 439 Hz.
  for (uint32_t i = 0; i < samples; ++i)
    u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.125))));
}

class SdlAudioEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the engine is built, since SDL reads the variable when it opens audio.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("qb_audio_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    writeWav(dir_ / "click.wav", 0.2f);
    fs::copy_file(fs::path(QB_RENDER_TEST_DATA) / "tone.mp3", dir_ / "Music.mp3",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(QB_RENDER_TEST_DATA) / "tone.mp3", dir_ / "pop.mp3",
                  fs::copy_options::overwrite_existing);
    std::ofstream(dir_ / "noise.mp3") << "this is not a sound";
    FileUtils::instance().setSearchPaths({dir_.string()});
    audio_ = std::make_unique<SdlAudioEngine>();
    // A skip here leaves out the test body, but TearDown still runs and cleans up.
    if (!audio_->isOpen()) GTEST_SKIP() << "SDL's dummy audio driver could not be opened";
  }
  void TearDown() override {
    // The engine goes first, so it is gone before its search path and files are.
    audio_.reset();
    FileUtils::instance().setSearchPaths({});
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::unique_ptr<SdlAudioEngine> audio_;
};

TEST_F(SdlAudioEngineTest, MusicPlaysPausesResumesAndStops) {
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
  audio_->playBackgroundMusic("Music.mp3", true);
  EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
  audio_->pauseBackgroundMusic();
  // Paused music also counts as not playing; only a resume tells it from stopped music.
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
  audio_->resumeBackgroundMusic();
  EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
  audio_->stopBackgroundMusic();
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
  // Resuming stopped music does not start it again.
  audio_->resumeBackgroundMusic();
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
}

TEST_F(SdlAudioEngineTest, VolumesAreClampedToTheUnitRange) {
  // The order matters, as one engine takes all the values: NaN follows 0.25, so reading 0 shows
  // that NaN is stored as 0 and not just ignored.
  struct Case {
    float asked, kept;
  } cases[] = {{10, 1}, {-3, 0}, {0.25f, 0.25f}, {std::nanf(""), 0}, {1, 1}};
  for (const auto& c : cases) {
    audio_->setBackgroundMusicVolume(c.asked);
    audio_->setEffectsVolume(c.asked);
    EXPECT_FLOAT_EQ(audio_->getBackgroundMusicVolume(), c.kept);
    EXPECT_FLOAT_EQ(audio_->getEffectsVolume(), c.kept);
  }
}

TEST_F(SdlAudioEngineTest, EffectsPlayPauseAndStop) {
  // The click lasts only 0.2 s, so it loops to stay active through the counts below.
  unsigned looping = audio_->playEffect("click.wav", true);
  unsigned mp3 = audio_->playEffect("pop.mp3", false);
  EXPECT_NE(looping, 0u);
  EXPECT_NE(mp3, 0u);
  EXPECT_NE(looping, mp3);
  EXPECT_EQ(audio_->activeEffectCount(), 2u);
  audio_->pauseAllEffects();
  EXPECT_EQ(audio_->activeEffectCount(), 2u);  // paused, not over
  audio_->resumeAllEffects();
  audio_->stopEffect(looping);
  EXPECT_EQ(audio_->activeEffectCount(), 1u);
  // Brings the count back to two, so stopAllEffects has both a looping and a one-shot effect to
  // end.
  audio_->playEffect("click.wav", true);
  audio_->stopAllEffects();
  EXPECT_EQ(audio_->activeEffectCount(), 0u);
}

TEST_F(SdlAudioEngineTest, MissingOrUndecodableFilesAreLoggedOnceAndSkipped) {
  std::vector<std::string> warnings;
  // The sink holds a reference to the local vector, so it must be removed before the test returns.
  int sink = addLogSink([&](LogLevel level, const std::string& text) {
    if (level == LogLevel::Warning) warnings.push_back(text);
  });
  EXPECT_EQ(audio_->playEffect("gone.mp3"), 0u);
  EXPECT_EQ(audio_->playEffect("gone.mp3"), 0u);
  EXPECT_EQ(audio_->playEffect("noise.mp3"), 0u);
  audio_->playBackgroundMusic("gone.mp3", true);
  removeLogSink(sink);
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
  int gone = 0, noise = 0;
  for (const auto& w : warnings) {
    // The comparison adds 0 or 1 per warning. Three requests for gone.mp3, two as an effect and
    // one as music, must total 1.
    gone += w.find("gone.mp3") != std::string::npos;
    noise += w.find("noise.mp3") != std::string::npos;
  }
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(noise, 1);
}

}  // namespace
}  // namespace lumen
