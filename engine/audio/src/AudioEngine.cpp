/*
 * Holds the one current audio engine and implements the engine that writes each request to the
 * event log before passing it to an optional backend. Without a backend it still keeps volumes,
 * music state and looping effects, so attachBackend() can bring a late backend to the same state.
 * Effect ids are its own and are translated to the backend's ids through backendIds_. Requests for
 * missing files are logged but neither change the state nor reach the backend.
 */
#include "audio/AudioEngine.h"

#include <cmath>

#include "base/Events.h"
#include "base/Log.h"
#include "data/FileUtils.h"
#include "data/PropertyList.h"

namespace lumen {

namespace {
// A function-local static is built on first use, so it does not depend on the initialisation order
// of other files.
std::unique_ptr<AudioEngine>& currentEngine() {
  static std::unique_ptr<AudioEngine> engine;
  return engine;
}

Json op(const char* name) {
  Json fields = Json::object();
  fields.set("op", name);
  return fields;
}

// A float volume as the decimal the caller wrote (0.3f is recorded as 0.3, not 0.30000001).
Json volumeJson(float volume) {
  return Json(plist_text::toDouble(plist_text::formatReal(volume)));
}

void record(Json fields) {
  EventRecorder::instance().record("audio", std::move(fields));
}

// Records a volume setter `name` with the volume it set.
void recordVolume(const char* name, float volume) {
  Json fields = op(name);
  fields.set("volume", volumeJson(volume));
  record(std::move(fields));
}
}  // namespace

// Creates a recording engine without a backend when none is installed, so callers get a usable
// engine even before setInstance() or after setInstance(nullptr).
AudioEngine& AudioEngine::instance() {
  auto& engine = currentEngine();
  if (!engine) engine = std::make_unique<RecordingAudioEngine>();
  return *engine;
}

// The previous engine is destroyed here, so references obtained earlier from instance() must not
// be used afterwards.
void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
  currentEngine() = std::move(engine);
}

float AudioEngine::clampVolume(float volume) {
  // Comparisons with NaN are false, so without this test NaN would pass through the next line
  // unchanged. Other values are limited to the range: 1.7 becomes 1 and -0.2 becomes 0.
  if (std::isnan(volume)) return 0.0f;
  return volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
}

RecordingAudioEngine::RecordingAudioEngine(std::unique_ptr<AudioEngine> backend)
    : backend_(std::move(backend)) {
  // A null backend is allowed. With one, its volumes are taken over so that both sides start
  // equal.
  if (backend_) {
    musicVolume_ = backend_->getBackgroundMusicVolume();
    effectsVolume_ = backend_->getEffectsVolume();
  }
}

void RecordingAudioEngine::attachBackend(std::unique_ptr<AudioEngine> backend) {
  // Only the first backend is accepted; a second one is destroyed when the parameter goes out of
  // scope.
  if (backend_ || !backend) return;
  backend_ = std::move(backend);
  // Volumes are set before anything starts, so restored sounds do not begin at the backend's own
  // level.
  backend_->setBackgroundMusicVolume(musicVolume_);
  backend_->setEffectsVolume(effectsVolume_);
  if (musicPlaying_) {
    backend_->playBackgroundMusic(musicFile_, musicLoop_);
    // Pausing has to follow the play call, since a backend with no music running has nothing to
    // pause.
    if (musicPaused_) backend_->pauseBackgroundMusic();
  }
  // Callers keep the ids they were given earlier. If looping effect 7 is started by the backend as
  // 1, backendIds_[7] becomes 1 and stopEffect(7) stops 1. A result of 0 means failure and gets no
  // entry.
  for (const auto& [id, file] : loopingEffects_)
    if (unsigned backendId = backend_->playEffect(file, true); backendId != 0) backendIds_[id] = backendId;
  if (effectsPaused_) backend_->pauseAllEffects();
}

bool RecordingAudioEngine::checkFile(const std::string& file) {
  if (FileUtils::instance().isFileExist(file)) return true;
  // One line per missing sound, however often the game asks for it.
  if (reportedMissing_.insert(file).second) LUMEN_WARN("Audio: sound file %s not found", file.c_str());
  return false;
}

void RecordingAudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
  Json fields = op("playBackgroundMusic");
  fields.set("file", file);
  fields.set("loop", loop);
  bool found = checkFile(file);
  if (!found) fields.set("missing", true);
  record(std::move(fields));
  // A missing file ends here, after it was logged, so the previous track and its flags stay as
  // they were.
  if (!found) return;
  musicFile_ = file;
  musicPlaying_ = true;
  musicPaused_ = false;
  musicLoop_ = loop;
  if (backend_) backend_->playBackgroundMusic(file, loop);
}

void RecordingAudioEngine::stopBackgroundMusic() {
  record(op("stopBackgroundMusic"));
  musicPlaying_ = false;
  musicPaused_ = false;
  if (backend_) backend_->stopBackgroundMusic();
}

void RecordingAudioEngine::pauseBackgroundMusic() {
  record(op("pauseBackgroundMusic"));
  // The flag is set only while music is on, so a stray pause cannot leave a stopped track marked
  // as paused.
  if (musicPlaying_) musicPaused_ = true;
  if (backend_) backend_->pauseBackgroundMusic();
}

void RecordingAudioEngine::resumeBackgroundMusic() {
  record(op("resumeBackgroundMusic"));
  musicPaused_ = false;
  if (backend_) backend_->resumeBackgroundMusic();
}

bool RecordingAudioEngine::isBackgroundMusicPlaying() const {
  // The backend knows when a track that does not loop has ended.
  if (backend_) return backend_->isBackgroundMusicPlaying();
  return musicPlaying_ && !musicPaused_;
}

void RecordingAudioEngine::setBackgroundMusicVolume(float volume) {
  // Clamping comes before recording, so a request for 1.5 is logged and passed on as 1.
  musicVolume_ = clampVolume(volume);
  recordVolume("setBackgroundMusicVolume", musicVolume_);
  if (backend_) backend_->setBackgroundMusicVolume(musicVolume_);
}

unsigned RecordingAudioEngine::playEffect(const std::string& file, bool loop) {
  Json fields = op("playEffect");
  fields.set("file", file);
  fields.set("loop", loop);
  if (!checkFile(file)) {
    fields.set("missing", true);
    record(std::move(fields));
    return 0;
  }
  // The id is chosen without asking the backend, which keeps the logged ids the same with or
  // without one. It is returned even if the backend fails to play the file.
  unsigned id = nextEffectId_++;
  // 0 stands for a missing file, so the counter skips it when it overflows.
  if (nextEffectId_ == 0) nextEffectId_ = 1;
  fields.set("id", id);
  record(std::move(fields));
  // Looping effects are remembered because they are the ones attachBackend() has to start again.
  if (loop) loopingEffects_[id] = file;
  if (backend_) {
    unsigned backendId = backend_->playEffect(file, loop);
    if (loop && backendId != 0) backendIds_[id] = backendId;
  }
  return id;
}

void RecordingAudioEngine::stopEffect(unsigned id) {
  Json fields = op("stopEffect");
  fields.set("id", id);
  record(std::move(fields));
  // Erasing an id that is unknown or was not looping does nothing.
  loopingEffects_.erase(id);
  if (auto it = backendIds_.find(id); it != backendIds_.end()) {
    if (backend_) backend_->stopEffect(it->second);
    backendIds_.erase(it);
  }
}

void RecordingAudioEngine::pauseAllEffects() {
  record(op("pauseAllEffects"));
  effectsPaused_ = true;
  if (backend_) backend_->pauseAllEffects();
}

void RecordingAudioEngine::resumeAllEffects() {
  record(op("resumeAllEffects"));
  effectsPaused_ = false;
  if (backend_) backend_->resumeAllEffects();
}

void RecordingAudioEngine::stopAllEffects() {
  record(op("stopAllEffects"));
  loopingEffects_.clear();
  backendIds_.clear();
  // A full stop also ends the paused state, so a backend attached later is not paused.
  effectsPaused_ = false;
  if (backend_) backend_->stopAllEffects();
}

void RecordingAudioEngine::setEffectsVolume(float volume) {
  effectsVolume_ = clampVolume(volume);
  recordVolume("setEffectsVolume", effectsVolume_);
  if (backend_) backend_->setEffectsVolume(effectsVolume_);
}

void RecordingAudioEngine::preloadEffect(const std::string& file) {
  Json fields = op("preloadEffect");
  fields.set("file", file);
  bool found = checkFile(file);
  if (!found) fields.set("missing", true);
  record(std::move(fields));
  if (found && backend_) backend_->preloadEffect(file);
}

}  // namespace lumen
