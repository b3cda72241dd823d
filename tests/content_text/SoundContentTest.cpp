// The generated sound files: each one the game plays exists, decodes through SDL2_mixer (the desktop
// audio backend), is audible and has a length that suits its use.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Expected {
  std::string file;
  double minSeconds, maxSeconds;
};

std::vector<Expected> expectedSounds() {
  std::vector<Expected> e = {
      // Music: loops of 30 to 60 seconds.
      {"BackgroundMusic.mp3", 30, 60},
      {"MAIN SCREEN.mp3", 30, 60},
      {"LEVEL SCREEN.mp3", 30, 60},
      // Effects: short, so that quick taps do not pile up.
      {"Other button.mp3", 0.05, 0.5},
      {"Ok button.mp3", 0.1, 1.0},
      {"play button.mp3", 0.3, 2.0},
      {"object tap sparkle.mp3", 0.3, 1.5},
      {"sparkleshort.mp3", 0.2, 1.2},
      {"1 to 6 buttons effect sparkle.mp3", 0.5, 2.5},
      {"Coin collect.mp3", 0.2, 1.0},
      {"star rating.mp3", 0.3, 1.5},  // stars land 0.5 s apart
      {"level screen entry.mp3", 0.5, 2.5},
      {"level screen window tap.mp3", 0.1, 1.0},
      {"sub screen level selection button.mp3", 0.2, 1.5},
      {"scroll.mp3", 0.1, 0.8},
      {"QUILLBROOK .mp3", 1.0, 2.6},  // the title answers taps again after 2.35 s
      // Voices.
      {"FindGlassHelp.mp3", 3, 20},
      {"FindNameHelp.mp3", 3, 20},
      {"FindNumberHelp.mp3", 3, 20},
  };
  for (int c = 1; c <= 10; ++c) e.push_back({"Story_" + std::to_string(c) + "_2.mp3", 8, 40});
  return e;
}

class SoundFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Mix_Init(MIX_INIT_MP3);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
  }
  static void TearDownTestSuite() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
  }
};

}  // namespace

TEST_F(SoundFiles, EverySoundDecodesAndFitsItsUse) {
  for (const Expected& e : expectedSounds()) {
    SCOPED_TRACE(e.file);
    std::string path = std::string(QB_CONTENT_DIR) + "/" + e.file;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    // The device format is 16-bit stereo at 44.1 kHz.
    size_t frames = chunk->alen / 4;
    double seconds = double(frames) / 44100.0;
    const int16_t* s = reinterpret_cast<const int16_t*>(chunk->abuf);
    int peak = 0;
    double sum = 0;
    for (size_t i = 0; i < frames * 2; ++i) {
      peak = std::max(peak, std::abs(int(s[i])));
      sum += double(s[i]) * s[i];
    }
    double rms = std::sqrt(sum / double(std::max<size_t>(1, frames * 2))) / 32768.0;
    Mix_FreeChunk(chunk);
    EXPECT_GE(seconds, e.minSeconds);
    EXPECT_LE(seconds, e.maxSeconds);
    EXPECT_GT(peak, 32768 / 5) << "too quiet to hear";
    EXPECT_LT(peak, 32767) << "clipped";
    EXPECT_GT(rms, 0.01);
  }
}

TEST_F(SoundFiles, MusicStreamsAsBackgroundMusic) {
  for (const char* file : {"BackgroundMusic.mp3", "MAIN SCREEN.mp3", "LEVEL SCREEN.mp3"}) {
    SCOPED_TRACE(file);
    std::string path = std::string(QB_CONTENT_DIR) + "/" + file;
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    ASSERT_NE(music, nullptr) << Mix_GetError();
    double seconds = Mix_MusicDuration(music);
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 60.0);
    Mix_FreeMusic(music);
  }
}
