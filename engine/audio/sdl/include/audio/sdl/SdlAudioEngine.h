#pragma once
// Sound through SDL2_mixer: one music stream and mixed effect channels. Files are found through
// FileUtils; MP3, OGG and WAV decode. A missing or undecodable file is logged once and skipped.
// Without an audio device (or with SDL's dummy driver) everything still works, silently.
// Install it behind the recording engine so the event log stays the same:
//   AudioEngine::setInstance(std::make_unique<RecordingAudioEngine>(std::make_unique<SdlAudioEngine>()));

#include <set>
#include <string>
#include <unordered_map>

#include "audio/AudioEngine.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace lumen {

class SdlAudioEngine : public AudioEngine {
 public:
  SdlAudioEngine();
  ~SdlAudioEngine() override;
  SdlAudioEngine(const SdlAudioEngine&) = delete;
  SdlAudioEngine& operator=(const SdlAudioEngine&) = delete;

  // False when no audio device could be opened (then every call only keeps the state).
  bool isOpen() const { return open_; }

  void playBackgroundMusic(const std::string& file, bool loop = true) override;
  void stopBackgroundMusic() override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  bool isBackgroundMusicPlaying() const override;
  void setBackgroundMusicVolume(float volume) override;
  float getBackgroundMusicVolume() const override { return musicVolume_; }

  unsigned playEffect(const std::string& file, bool loop = false) override;
  void stopEffect(unsigned id) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void setEffectsVolume(float volume) override;
  float getEffectsVolume() const override { return effectsVolume_; }
  void preloadEffect(const std::string& file) override;

  // Effects whose channel is still playing (paused ones included).
  size_t activeEffectCount() const;

 private:
  struct Playing {
    int channel;
    Mix_Chunk* chunk;
  };

  Mix_Chunk* chunkFor(const std::string& file);
  std::string resolve(const std::string& file);
  bool stillPlaying(const Playing& playing) const;

  bool open_ = false;
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
  Mix_Music* music_ = nullptr;
  std::string musicPath_;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;  // full path -> decoded sound
  std::unordered_map<unsigned, Playing> effects_;       // effect id -> channel
  unsigned nextId_ = 1;
  std::set<std::string> reported_;
};

}  // namespace lumen
