#pragma once
// Sound: one background-music stream and any number of effects.
//
// AudioEngine is the interface the game talks to through AudioEngine::instance(). Volumes are
// clamped to 0..1. Effect ids are positive; 0 means "not played" (for example a missing file).
// Use from the engine thread only.
//
// Implementations:
//   - RecordingAudioEngine keeps the state a player would hear (what plays, what is paused, the
//     volumes), records every call as an "audio" event and, when given a backend, forwards the
//     calls to it. It is the default instance; a window build installs one that wraps the real
//     backend, so the driver's event log looks the same with or without sound.
//   - NullAudioEngine does nothing and remembers only the volumes.

#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace lumen {

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;

  // The current engine; a RecordingAudioEngine without backend until one is installed.
  static AudioEngine& instance();
  // Replaces the current engine; nullptr restores the default recording engine.
  static void setInstance(std::unique_ptr<AudioEngine> engine);

  virtual void playBackgroundMusic(const std::string& file, bool loop = true) = 0;
  virtual void stopBackgroundMusic() = 0;
  virtual void pauseBackgroundMusic() = 0;
  virtual void resumeBackgroundMusic() = 0;
  // True while music is playing and not paused.
  virtual bool isBackgroundMusicPlaying() const = 0;
  virtual void setBackgroundMusicVolume(float volume) = 0;
  virtual float getBackgroundMusicVolume() const = 0;

  virtual unsigned playEffect(const std::string& file, bool loop = false) = 0;
  virtual void stopEffect(unsigned id) = 0;
  virtual void pauseAllEffects() = 0;
  virtual void resumeAllEffects() = 0;
  virtual void stopAllEffects() = 0;
  virtual void setEffectsVolume(float volume) = 0;
  virtual float getEffectsVolume() const = 0;
  virtual void preloadEffect(const std::string& file) = 0;

  // Clamps a volume to 0..1 (NaN gives 0).
  static float clampVolume(float volume);
};

class NullAudioEngine : public AudioEngine {
 public:
  void playBackgroundMusic(const std::string&, bool) override {}
  void stopBackgroundMusic() override {}
  void pauseBackgroundMusic() override {}
  void resumeBackgroundMusic() override {}
  bool isBackgroundMusicPlaying() const override { return false; }
  void setBackgroundMusicVolume(float volume) override { musicVolume_ = clampVolume(volume); }
  float getBackgroundMusicVolume() const override { return musicVolume_; }
  unsigned playEffect(const std::string&, bool) override { return 0; }
  void stopEffect(unsigned) override {}
  void pauseAllEffects() override {}
  void resumeAllEffects() override {}
  void stopAllEffects() override {}
  void setEffectsVolume(float volume) override { effectsVolume_ = clampVolume(volume); }
  float getEffectsVolume() const override { return effectsVolume_; }
  void preloadEffect(const std::string&) override {}

 private:
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
};

// Records {"kind": "audio", "op": <member name>, "file"/"loop"/"volume"/"id" as applicable} for
// every call. A file that FileUtils cannot find is logged once, recorded with "missing": true and
// not played. With a backend, calls for files that exist are forwarded to it and the backend's
// answers (effect ids, whether music plays) are returned.
class RecordingAudioEngine : public AudioEngine {
 public:
  explicit RecordingAudioEngine(std::unique_ptr<AudioEngine> backend = nullptr);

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

  // State for tests and the driver.
  const std::string& backgroundMusicFile() const { return musicFile_; }
  bool isBackgroundMusicPaused() const { return musicPlaying_ && musicPaused_; }
  bool backgroundMusicLoops() const { return musicLoop_; }
  bool effectsPaused() const { return effectsPaused_; }
  // Looping effects still playing (one-shot effects are over as soon as they start here).
  size_t loopingEffectCount() const { return loopingEffects_.size(); }
  AudioEngine* backend() const { return backend_.get(); }
  // Gives a recorder made without a backend its backend later (the window opens the audio device
  // after its first frame, so the start does not wait on it). The backend takes over the state so
  // far: volumes, the background music (paused if it is) and looping effects. One-shot effects
  // played before are not played again. Ignored when there already is a backend.
  void attachBackend(std::unique_ptr<AudioEngine> backend);

 private:
  bool checkFile(const std::string& file);

  std::unique_ptr<AudioEngine> backend_;
  std::string musicFile_;
  bool musicPlaying_ = false;
  bool musicPaused_ = false;
  bool musicLoop_ = false;
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
  bool effectsPaused_ = false;
  unsigned nextEffectId_ = 1;
  std::unordered_map<unsigned, std::string> loopingEffects_;  // id -> file
  std::unordered_map<unsigned, unsigned> backendIds_;         // our id -> backend id
  std::set<std::string> reportedMissing_;
};

}  // namespace lumen
