#pragma once
// Sound through the browser's Web Audio: files are read from the content folder and decoded by the
// browser (MP3 included), music loops through its own gain node, effects through another. Decoding
// is asynchronous: a sound asked for before its decoding ends starts when it is ready, unless it
// was stopped in the meantime. Browsers keep audio suspended until the player first touches the
// page; the context is resumed on the first input. A missing or undecodable file is logged once.
// Install it behind the recording engine, as on the desktop.

#include <string>

#include "audio/AudioEngine.h"

namespace lumen {

class WebAudioEngine : public AudioEngine {
 public:
  WebAudioEngine();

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

 private:
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
  bool musicPlaying_ = false;
  bool musicPaused_ = false;
  unsigned nextId_ = 1;
};

}  // namespace lumen
