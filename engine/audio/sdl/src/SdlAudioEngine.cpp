/*
 * Plays music and effects by calling SDL_mixer through function pointers looked up at run time.
 * The constructor loads the library, starts SDL audio and opens the device; open_ becomes true
 * only when all of that worked, and the public methods test it before they touch the mixer. Names
 * go through resolve() to a full path, which is the key for the loaded music and for the chunk
 * cache. An effect id maps to a channel and a chunk, and both are compared with the mixer's state
 * because channels are reused.
 */
#include "audio/sdl/SdlAudioEngine.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/Log.h"
#include "base/SharedLibrary.h"
#include "data/FileUtils.h"

namespace lumen {

namespace {
constexpr int kChannels = 32;

// SDL_mixer and its decoders (FluidSynth with JACK and PulseAudio, FLAC, MP3, Opus, Vorbis, module
// music...) are loaded when the first audio engine opens, after the window's first frame, rather
// than at start: the headless driver never loads them.
struct Mixer {
  // decltype takes each signature from the SDL_mixer header without linking to the function.
  // Mix_GetError needs no entry here because it is a macro for SDL_GetError.
  decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
  decltype(&::Mix_GetChunk) GetChunk = nullptr;
  decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
  decltype(&::Mix_Init) Init = nullptr;
  decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
  decltype(&::Mix_LoadWAV) LoadWAV = nullptr;
  decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&::Mix_Pause) Pause = nullptr;
  decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
  decltype(&::Mix_PausedMusic) PausedMusic = nullptr;
  decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
  decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
  decltype(&::Mix_Playing) Playing = nullptr;
  decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
  decltype(&::Mix_Quit) Quit = nullptr;
  decltype(&::Mix_Resume) Resume = nullptr;
  decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
  decltype(&::Mix_Volume) Volume = nullptr;
  decltype(&::Mix_VolumeMusic) VolumeMusic = nullptr;
  bool ready = false;
};

// The static is filled on the first call and kept for the whole run, so a failed load is warned
// about once and not tried again.
const Mixer& mixer() {
  static const Mixer loaded = [] {
    Mixer m;
    SharedLibrary library("libSDL2_mixer-2.0.so.0");
    auto bind = [&library](auto*& function, const char* name) { return library.bind(function, name); };
    // The && chain stops at the first name that cannot be bound and leaves the later pointers
    // null, so a caller must see ready true before calling through the table.
    m.ready = library.loaded() && bind(m.AllocateChannels, "Mix_AllocateChannels") &&
              bind(m.CloseAudio, "Mix_CloseAudio") && bind(m.FreeChunk, "Mix_FreeChunk") &&
              bind(m.FreeMusic, "Mix_FreeMusic") && bind(m.GetChunk, "Mix_GetChunk") &&
              bind(m.HaltChannel, "Mix_HaltChannel") && bind(m.HaltMusic, "Mix_HaltMusic") &&
              bind(m.Init, "Mix_Init") && bind(m.LoadMUS, "Mix_LoadMUS") && bind(m.LoadWAV, "Mix_LoadWAV") &&
              bind(m.OpenAudio, "Mix_OpenAudio") && bind(m.Pause, "Mix_Pause") &&
              bind(m.PauseMusic, "Mix_PauseMusic") && bind(m.PausedMusic, "Mix_PausedMusic") &&
              bind(m.PlayChannel, "Mix_PlayChannel") && bind(m.PlayMusic, "Mix_PlayMusic") &&
              bind(m.Playing, "Mix_Playing") && bind(m.PlayingMusic, "Mix_PlayingMusic") &&
              bind(m.Quit, "Mix_Quit") && bind(m.Resume, "Mix_Resume") &&
              bind(m.ResumeMusic, "Mix_ResumeMusic") && bind(m.Volume, "Mix_Volume") &&
              bind(m.VolumeMusic, "Mix_VolumeMusic");
    if (!m.ready) LUMEN_WARN("No sound: %s", library.error().c_str());
    return m;
  }();
  return loaded;
}

// Expects a volume already clamped to 0..1 and rounds to the nearest step: 0.5 gives 64 of 128,
// and 0.3 gives 38 (from 38.4).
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
  // An err of 0 adds no suffix; any other value appends ": " and ALSA's text for that code.
  logf(LogLevel::Debug, "ALSA %s:%d (%s): %s%s%s", file, line, function, text, err ? ": " : "",
       err ? snd_strerror(err) : "");
}
}  // namespace

SdlAudioEngine::SdlAudioEngine() {
  // Set before SDL looks for devices, since that probing is what makes ALSA print. The handler
  // belongs to the process, not to this object.
  snd_lib_error_set_handler(alsaError);
  if (!mixer().ready) return;  // logged
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LUMEN_WARN("No sound: SDL audio unavailable (%s)", SDL_GetError());
    return;
  }
  // Init returns the formats that are available. A missing MP3 decoder only causes a warning, and
  // the device is still opened for the other formats.
  int formats = mixer().Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (!(formats & MIX_INIT_MP3)) LUMEN_WARN("SDL_mixer has no MP3 decoder: %s", Mix_GetError());
  if (mixer().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    LUMEN_WARN("No sound: cannot open the audio device (%s)", Mix_GetError());
    // The earlier steps are undone here because the destructor does nothing while open_ is false.
    mixer().Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  mixer().AllocateChannels(kChannels);
  open_ = true;
}

SdlAudioEngine::~SdlAudioEngine() {
  if (!open_) return;
  // Playback stops before the music and chunks it reads are freed, and those are freed before the
  // device and the library close.
  mixer().HaltChannel(-1);
  mixer().HaltMusic();
  if (music_) mixer().FreeMusic(music_);
  for (auto& [path, chunk] : chunks_) mixer().FreeChunk(chunk);
  mixer().CloseAudio();
  mixer().Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudioEngine::resolve(const std::string& file) {
  // An empty result means the file was not found. insert().second is true only the first time a
  // name is seen, which limits the warning to one per name; reported_ also holds full paths that
  // failed to decode.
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
  // Reached only when the file was found, so asking for a missing file leaves the current track
  // playing.
  mixer().HaltMusic();
  // Asking for the track that is already loaded skips the decoding and just starts it again from
  // the beginning.
  if (path != musicPath_ || !music_) {
    if (music_) mixer().FreeMusic(music_);
    music_ = mixer().LoadMUS(path.c_str());
    // After a failed load both members are empty, so the next request tries the file again.
    musicPath_ = music_ ? path : std::string();
    if (!music_) {
      if (reported_.insert(path).second)
        LUMEN_WARN("Cannot decode music %s: %s", file.c_str(), Mix_GetError());
      return;
    }
  }
  mixer().VolumeMusic(mixerVolume(musicVolume_));
  // For music a count of 1 plays once and -1 repeats forever; PlayChannel below counts extra
  // repeats instead, so there 0 means once.
  if (mixer().PlayMusic(music_, loop ? -1 : 1) != 0)
    LUMEN_WARN("Cannot play music %s: %s", file.c_str(), Mix_GetError());
}

void SdlAudioEngine::stopBackgroundMusic() {
  if (open_) mixer().HaltMusic();
}

void SdlAudioEngine::pauseBackgroundMusic() {
  if (open_ && mixer().PlayingMusic()) mixer().PauseMusic();
}

void SdlAudioEngine::resumeBackgroundMusic() {
  if (open_ && mixer().PausedMusic()) mixer().ResumeMusic();
}

bool SdlAudioEngine::isBackgroundMusicPlaying() const {
  // PlayingMusic stays true for a paused track, hence the second test.
  return open_ && mixer().PlayingMusic() && !mixer().PausedMusic();
}

void SdlAudioEngine::setBackgroundMusicVolume(float volume) {
  musicVolume_ = clampVolume(volume);
  if (open_) mixer().VolumeMusic(mixerVolume(musicVolume_));
}

// ---------------------------------------------------------------------------------------------
// Effects

Mix_Chunk* SdlAudioEngine::chunkFor(const std::string& file) {
  std::string path = resolve(file);
  if (path.empty()) return nullptr;
  // The cache key is the full path, so two names that resolve to the same file share one chunk.
  // chunks_ owns the chunks until the destructor, which keeps the pointers held in effects_ valid.
  auto it = chunks_.find(path);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = mixer().LoadWAV(path.c_str());
  if (!chunk) {
    // A failure is not cached: each later request tries to decode again, but the warning appears
    // once.
    if (reported_.insert(path).second) LUMEN_WARN("Cannot decode sound %s: %s", file.c_str(), Mix_GetError());
    return nullptr;
  }
  chunks_.emplace(path, chunk);
  return chunk;
}

void SdlAudioEngine::preloadEffect(const std::string& file) {
  if (open_) chunkFor(file);
}

// Tells whether the channel still carries this effect. If an effect on channel 3 ends and another
// sound takes channel 3, Playing(3) is true but GetChunk(3) returns the other chunk, so the old
// entry counts as finished. Callers check open_ first.
bool SdlAudioEngine::stillPlaying(const Playing& playing) const {
  return mixer().Playing(playing.channel) && mixer().GetChunk(playing.channel) == playing.chunk;
}

unsigned SdlAudioEngine::playEffect(const std::string& file, bool loop) {
  if (!open_) return 0;
  Mix_Chunk* chunk = chunkFor(file);
  if (!chunk) return 0;
  // Forget effects whose channel has finished or moved on to another sound.
  std::erase_if(effects_, [this](const auto& entry) { return !stillPlaying(entry.second); });
  // The clean-up above has to come first: once a channel is reused for the same chunk, a finished
  // entry would match again and look alive. Channel -1 asks for the first free one.
  int channel = mixer().PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0) {
    LUMEN_WARN("No free channel for %s", file.c_str());
    return 0;
  }
  // Set after PlayChannel because the channel number is not known earlier.
  mixer().Volume(channel, mixerVolume(effectsVolume_));
  unsigned id = nextId_++;
  // 0 is the failure result of playEffect, so the counter skips it on overflow: 4294967295 is
  // followed by 1.
  if (nextId_ == 0) nextId_ = 1;
  effects_[id] = {channel, chunk};
  return id;
}

void SdlAudioEngine::stopEffect(unsigned id) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return;
  // Halting without the stillPlaying() test could cut off a different effect that has since taken
  // the channel. The entry is dropped in either case.
  if (open_ && stillPlaying(it->second)) mixer().HaltChannel(it->second.channel);
  effects_.erase(it);
}

void SdlAudioEngine::pauseAllEffects() {
  if (open_) mixer().Pause(-1);
}

void SdlAudioEngine::resumeAllEffects() {
  if (open_) mixer().Resume(-1);
}

void SdlAudioEngine::stopAllEffects() {
  if (open_) mixer().HaltChannel(-1);
  effects_.clear();
}

void SdlAudioEngine::setEffectsVolume(float volume) {
  effectsVolume_ = clampVolume(volume);
  // Channel -1 applies the volume to all channels at once, including effects already playing.
  if (open_) mixer().Volume(-1, mixerVolume(effectsVolume_));
}

size_t SdlAudioEngine::activeEffectCount() const {
  if (!open_) return 0;
  size_t count = 0;
  // effects_ may hold finished entries until the next playEffect(), so its size alone would count
  // too many.
  for (const auto& [id, playing] : effects_)
    if (stillPlaying(playing)) ++count;
  return count;
}

}  // namespace lumen
