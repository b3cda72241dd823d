/*
 * Forwards audio requests to JavaScript functions and keeps only the volumes, two music flags and
 * the next effect id on this side. Names are first resolved to full paths, and a file that is not
 * found never reaches the browser. The JavaScript side gets the effect id with the play request,
 * so later stop calls can refer to a sound that is still being decoded.
 */
#include "audio/web/WebAudioEngine.h"

#include "data/FileUtils.h"

// The browser side is WebAudio.js.
extern "C" {
void qb_audio_init();
// The path pointer comes from a local string in the caller, so the browser side must read the text
// before it returns.
void qb_audio_music_play(const char* path, int loop);
void qb_audio_music_stop();
void qb_audio_music_pause(int paused);
// music selects the target: 1 for the music volume, 0 for the effects volume.
void qb_audio_volume(int music, float volume);
void qb_audio_effect_play(unsigned id, const char* path, int loop);
void qb_audio_effect_stop(unsigned id);
void qb_audio_effects_pause(int paused);
void qb_audio_effects_stop_all();
void qb_audio_preload(const char* path);
}

namespace lumen {

namespace {
std::string pathOf(const std::string& file) {
  return FileUtils::instance().fullPathForFilename(file);
}
}  // namespace

WebAudioEngine::WebAudioEngine() {
  qb_audio_init();
}

void WebAudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
  std::string path = pathOf(file);
  // A file that is not found leaves the current track and its flags untouched.
  if (path.empty()) return;
  qb_audio_music_play(path.c_str(), loop ? 1 : 0);
  musicPlaying_ = true;
  musicPaused_ = false;
}

void WebAudioEngine::stopBackgroundMusic() {
  qb_audio_music_stop();
  musicPlaying_ = musicPaused_ = false;
}

void WebAudioEngine::pauseBackgroundMusic() {
  // Without a track there is nothing to pause, and the flag must not carry over to the next one.
  if (!musicPlaying_) return;
  qb_audio_music_pause(1);
  musicPaused_ = true;
}

void WebAudioEngine::resumeBackgroundMusic() {
  if (!musicPlaying_) return;
  qb_audio_music_pause(0);
  musicPaused_ = false;
}

bool WebAudioEngine::isBackgroundMusicPlaying() const {
  // Becomes true with the play request, even while the file is still being decoded.
  return musicPlaying_ && !musicPaused_;
}

void WebAudioEngine::setBackgroundMusicVolume(float volume) {
  musicVolume_ = clampVolume(volume);
  qb_audio_volume(1, musicVolume_);
}

unsigned WebAudioEngine::playEffect(const std::string& file, bool loop) {
  std::string path = pathOf(file);
  if (path.empty()) return 0;
  // Ids start at 1 because 0 reports a file that was not found.
  unsigned id = nextId_++;
  qb_audio_effect_play(id, path.c_str(), loop ? 1 : 0);
  return id;
}

void WebAudioEngine::stopEffect(unsigned id) {
  qb_audio_effect_stop(id);
}
void WebAudioEngine::pauseAllEffects() {
  qb_audio_effects_pause(1);
}
void WebAudioEngine::resumeAllEffects() {
  qb_audio_effects_pause(0);
}
void WebAudioEngine::stopAllEffects() {
  qb_audio_effects_stop_all();
}

void WebAudioEngine::setEffectsVolume(float volume) {
  effectsVolume_ = clampVolume(volume);
  qb_audio_volume(0, effectsVolume_);
}

void WebAudioEngine::preloadEffect(const std::string& file) {
  std::string path = pathOf(file);
  if (!path.empty()) qb_audio_preload(path.c_str());
}

}  // namespace lumen
