#include "audio/sdl/SdlAudioEngine.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/Log.h"
#include "data/FileUtils.h"

namespace lumen {

namespace {
constexpr int kChannels = 32;
int mixerVolume(float volume) {
  return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

// ALSA writes its own errors to standard error (a machine without a sound card gets a screenful while
// SDL probes it); they go to the log as debug lines instead. The failure that matters is logged as a
// warning below.
void alsaError(const char* file, int line, const char* function, int err, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  logf(LogLevel::Debug, "ALSA %s:%d (%s): %s%s%s", file, line, function, text, err ? ": " : "",
       err ? snd_strerror(err) : "");
}
}  // namespace

SdlAudioEngine::SdlAudioEngine() {
  snd_lib_error_set_handler(alsaError);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LUMEN_WARN("No sound: SDL audio unavailable (%s)", SDL_GetError());
    return;
  }
  int formats = Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (!(formats & MIX_INIT_MP3)) LUMEN_WARN("SDL_mixer has no MP3 decoder: %s", Mix_GetError());
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    LUMEN_WARN("No sound: cannot open the audio device (%s)", Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(kChannels);
  open_ = true;
}

SdlAudioEngine::~SdlAudioEngine() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  for (auto& [path, chunk] : chunks_) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudioEngine::resolve(const std::string& file) {
  std::string path = FileUtils::instance().fullPathForFilename(file);
  if (path.empty() && reported_.insert(file).second) LUMEN_WARN("Sound file not found: %s", file.c_str());
  return path;
}

// ---------------------------------------------------------------------------------------------
// Music

void SdlAudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
  if (!open_) return;
  std::string path = resolve(file);
  if (path.empty()) return;
  Mix_HaltMusic();
  if (path != musicPath_ || !music_) {
    if (music_) Mix_FreeMusic(music_);
    music_ = Mix_LoadMUS(path.c_str());
    musicPath_ = music_ ? path : std::string();
    if (!music_) {
      if (reported_.insert(path).second)
        LUMEN_WARN("Cannot decode music %s: %s", file.c_str(), Mix_GetError());
      return;
    }
  }
  Mix_VolumeMusic(mixerVolume(musicVolume_));
  if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0)
    LUMEN_WARN("Cannot play music %s: %s", file.c_str(), Mix_GetError());
}

void SdlAudioEngine::stopBackgroundMusic() {
  if (open_) Mix_HaltMusic();
}

void SdlAudioEngine::pauseBackgroundMusic() {
  if (open_ && Mix_PlayingMusic()) Mix_PauseMusic();
}

void SdlAudioEngine::resumeBackgroundMusic() {
  if (open_ && Mix_PausedMusic()) Mix_ResumeMusic();
}

bool SdlAudioEngine::isBackgroundMusicPlaying() const {
  return open_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void SdlAudioEngine::setBackgroundMusicVolume(float volume) {
  musicVolume_ = clampVolume(volume);
  if (open_) Mix_VolumeMusic(mixerVolume(musicVolume_));
}

// ---------------------------------------------------------------------------------------------
// Effects

Mix_Chunk* SdlAudioEngine::chunkFor(const std::string& file) {
  std::string path = resolve(file);
  if (path.empty()) return nullptr;
  auto it = chunks_.find(path);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) {
    if (reported_.insert(path).second) LUMEN_WARN("Cannot decode sound %s: %s", file.c_str(), Mix_GetError());
    return nullptr;
  }
  chunks_.emplace(path, chunk);
  return chunk;
}

void SdlAudioEngine::preloadEffect(const std::string& file) {
  if (open_) chunkFor(file);
}

bool SdlAudioEngine::stillPlaying(const Playing& playing) const {
  return Mix_Playing(playing.channel) && Mix_GetChunk(playing.channel) == playing.chunk;
}

unsigned SdlAudioEngine::playEffect(const std::string& file, bool loop) {
  if (!open_) return 0;
  Mix_Chunk* chunk = chunkFor(file);
  if (!chunk) return 0;
  // Forget effects whose channel has finished or moved on to another sound.
  std::erase_if(effects_, [this](const auto& entry) { return !stillPlaying(entry.second); });
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0) {
    LUMEN_WARN("No free channel for %s", file.c_str());
    return 0;
  }
  Mix_Volume(channel, mixerVolume(effectsVolume_));
  unsigned id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;
  effects_[id] = {channel, chunk};
  return id;
}

void SdlAudioEngine::stopEffect(unsigned id) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return;
  if (open_ && stillPlaying(it->second)) Mix_HaltChannel(it->second.channel);
  effects_.erase(it);
}

void SdlAudioEngine::pauseAllEffects() {
  if (open_) Mix_Pause(-1);
}

void SdlAudioEngine::resumeAllEffects() {
  if (open_) Mix_Resume(-1);
}

void SdlAudioEngine::stopAllEffects() {
  if (open_) Mix_HaltChannel(-1);
  effects_.clear();
}

void SdlAudioEngine::setEffectsVolume(float volume) {
  effectsVolume_ = clampVolume(volume);
  if (open_) Mix_Volume(-1, mixerVolume(effectsVolume_));
}

size_t SdlAudioEngine::activeEffectCount() const {
  if (!open_) return 0;
  size_t count = 0;
  for (const auto& [id, playing] : effects_)
    if (stillPlaying(playing)) ++count;
  return count;
}

}  // namespace lumen
