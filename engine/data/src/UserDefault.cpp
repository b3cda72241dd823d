#include "data/UserDefault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "base/Log.h"
#include "data/FileUtils.h"

namespace lumen {

namespace {
constexpr const char* kStoreFileName = "UserDefault.plist";

// lstat does not follow links, so a dangling symbolic link still counts as a taken name.
bool pathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  // UTC, as eight digits, a dash and six digits: 15 characters and the NUL, well inside 32.
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts);
  return buffer;
}
}  // namespace

UserDefault& UserDefault::instance() {
  static UserDefault store;
  return store;
}

#ifdef __EMSCRIPTEN__
UserDefault::UserDefault() : mode_(FlushMode::Immediate) {}
#else
UserDefault::UserDefault() : mode_(FlushMode::Background) {}
#endif

UserDefault::~UserDefault() {
  // At exit: a write that was asked for still reaches the disk.
  {
    std::lock_guard lock(mutex_);
    // A forked child has no such thread to join; forgetting it first leaves worker_ null there.
    forgetForkedWorkerLocked();
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined with the mutex released, because the worker needs it to take the last request and leave
  // its loop.
  if (worker_) worker_->join();
}

std::string UserDefault::resolvedPathLocked() const {
  if (!path_.empty()) return path_;
  const std::string folder = FileUtils::instance().writablePath();
  return folder.empty() ? std::string() : folder + kStoreFileName;
}

std::string UserDefault::goodCopyPath(const std::string& storePath) {
  return storePath + ".good";
}

std::optional<std::string> UserDefault::moveAsideLocked(const std::string& path, std::string& failure) {
  std::string base = path + ".corrupt-" + timestamp();
  std::string aside = base;
  for (int n = 2; pathExists(aside); ++n) aside = base + "-" + std::to_string(n);
  if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
  failure = std::strerror(errno);
  // Renaming can fail where writing a copy works (for example a file owned by someone else).
  if (auto bytes = FileUtils::readFile(path)) {
    if (FileUtils::writeFileAtomically(aside, *bytes)) return aside;
  }
  return std::nullopt;
}

std::optional<PlistValue> UserDefault::readStoreFile(const std::string& path, std::string& problem) {
  auto text = FileUtils::readFile(path, &problem);
  if (!text) return std::nullopt;
  if (text->empty()) {
    problem = "empty file";
    return std::nullopt;
  }
  auto value = PlistValue::fromString(*text, &problem);
  if (!value) return std::nullopt;
  if (!value->isDict()) {
    problem = "not a dictionary";
    return std::nullopt;
  }
  return value;
}

void UserDefault::ensureLoadedLocked() {
  if (loaded_) return;
  loaded_ = true;
  dirty_ = false;
  unsaved_.clear();
  saidUnsaved_ = false;
  store_ = PlistValue::makeDict();
  const std::string path = resolvedPathLocked();
  auto playUnsaved = [&](const std::string& why) {
    unsaved_ = why;
    LUMEN_ERROR("UserDefault: %s; playing on with a store that is not saved", why.c_str());
  };
  if (path.empty()) {
    playUnsaved("there is no folder for the store");
    return;
  }
  for (const std::string& written : {path, goodCopyPath(path)})
    if (int removed = FileUtils::removeStaleTemporaries(written))
      LUMEN_LOG("UserDefault: removed %d temporary file(s) left beside %s by an interrupted write", removed,
                written.c_str());
  // The store is used as it is named, never through a symbolic link, and only a regular file is
  // read, moved aside or replaced: anything else there is left alone.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) playUnsaved("cannot reach the store " + path + " (" + std::strerror(errno) + ")");
    return;  // no store yet: a first run
  }
  if (!S_ISREG(st.st_mode)) {
    playUnsaved("the store " + path + " is " + FileUtils::describeFileKind(st.st_mode) +
                ", not a store file; it is left as it is");
    return;
  }
  std::string problem;
  if (auto value = readStoreFile(path, problem)) {
    store_ = std::move(*value);
    return;
  }
  if (problem == std::strerror(EACCES)) {
    playUnsaved("cannot read the store " + path + " (" + problem + ")");
    return;
  }
  // Damaged: kept aside, and play resumes from the last good copy the game wrote, if there is one.
  std::string moveFailure;
  const std::optional<std::string> aside = moveAsideLocked(path, moveFailure);
  const std::string good = goodCopyPath(path);
  std::string goodProblem;
  std::optional<PlistValue> copy = readStoreFile(good, goodProblem);
  const std::string resumed =
      copy ? "resuming from the last good copy " + good
           : "starting with an empty store (no good copy at " + good + ": " + goodProblem + ")";
  if (copy) store_ = std::move(*copy);
  if (!aside) {
    unsaved_ = "the damaged store " + path + " could not be moved aside (" + moveFailure + ")";
    LUMEN_ERROR(
        "UserDefault: store %s is damaged (%s) and cannot be moved aside (%s); %s, and this run is not "
        "saved over it",
        path.c_str(), problem.c_str(), moveFailure.c_str(), resumed.c_str());
    return;
  }
  LUMEN_ERROR("UserDefault: store %s is damaged (%s); moved it to %s and %s", path.c_str(), problem.c_str(),
              aside->c_str(), resumed.c_str());
  if (copy) {
    // Put the store back in place now: a run that ends without a flush still finds it.
    dirty_ = true;
    writeNowLocked();
  }
}

// Null when the key is absent. The pointer is for use under the lock only, so the getters convert
// or copy the value before releasing it.
const PlistValue* UserDefault::findLocked(const std::string& key) {
  ensureLoadedLocked();
  return store_.valueForKey(key);
}

void UserDefault::setLocked(const std::string& key, PlistValue value) {
  ensureLoadedLocked();
  if (!PlistValue::isWritableText(key) ||
      (value.isString() && !PlistValue::isWritableText(value.asString()))) {
    LUMEN_ERROR(
        "UserDefault: key \"%s\" or its text holds a NUL character, which the store cannot keep; "
        "the write is refused",
        key.c_str());
    return;
  }
  const PlistValue* old = store_.valueForKey(key);
  // Writing an equal value leaves dirty_ as it was, so repeating a setting causes no disk write.
  if (old && *old == value) return;
  store_.set(key, std::move(value));
  dirty_ = true;
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
  std::lock_guard lock(mutex_);
  const PlistValue* v = findLocked(key);
  // The default serves only a missing key; a stored value of another type goes through the
  // conversion instead. The other typed getters follow the same rule.
  return v ? v->asBool() : defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
  std::lock_guard lock(mutex_);
  const PlistValue* v = findLocked(key);
  return v ? v->asInt() : defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
  std::lock_guard lock(mutex_);
  const PlistValue* v = findLocked(key);
  return v ? v->asFloat() : defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) {
  std::lock_guard lock(mutex_);
  const PlistValue* v = findLocked(key);
  return v ? v->asDouble() : defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
  std::lock_guard lock(mutex_);
  const PlistValue* v = findLocked(key);
  return v ? v->asString() : defaultValue;
}

bool UserDefault::hasKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  return findLocked(key) != nullptr;
}

std::optional<PlistValue> UserDefault::valueForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  const PlistValue* v = findLocked(key);
  if (!v) return std::nullopt;
  return *v;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
  std::lock_guard lock(mutex_);
  setLocked(key, PlistValue::makeBool(value));
}

void UserDefault::setIntegerForKey(const std::string& key, int value) {
  std::lock_guard lock(mutex_);
  setLocked(key, PlistValue::makeInteger(value));
}

void UserDefault::setFloatForKey(const std::string& key, float value) {
  // Kept as the float's shortest decimal form, so 0.1f is stored as 0.1 and reads back as 0.1f.
  std::lock_guard lock(mutex_);
  // Widening 0.1f directly would give 0.10000000149011612; going through the text gives the double
  // 0.1.
  setLocked(key, PlistValue::makeReal(plist_text::toDouble(plist_text::formatReal(value))));
}

void UserDefault::setDoubleForKey(const std::string& key, double value) {
  std::lock_guard lock(mutex_);
  setLocked(key, PlistValue::makeReal(value));
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  setLocked(key, PlistValue::makeString(value));
}

namespace {
// The default writer keeps the last good copy beside the store: the same text, written the same
// atomic way right after the store, so a store damaged outside the game later is replaced by it.
bool writeWith(const UserDefault::Writer& writer, const std::string& path, const std::string& text,
               std::string* error) {
  if (writer) return writer(path, text, error);
  if (!FileUtils::writeFileAtomically(path, text, error)) return false;
  std::string copyError;
  if (!FileUtils::writeFileAtomically(UserDefault::goodCopyPath(path), text, &copyError))
    LUMEN_ERROR("UserDefault: cannot keep the last good copy of the store: %s", copyError.c_str());
  return true;
}
}  // namespace

// On failure dirty_ stays true, so the next flush() tries again.
bool UserDefault::writeNowLocked() {
  std::string error;
  if (!writeWith(writer_, resolvedPathLocked(), store_.toXml(), &error)) {
    LUMEN_ERROR("UserDefault: cannot save the store: %s", error.c_str());
    return false;
  }
  dirty_ = false;
  return true;
}

bool UserDefault::flush() {
  std::unique_lock lock(mutex_);
  ensureLoadedLocked();
  if (!unsaved_.empty() && dirty_) {
    if (!saidUnsaved_) LUMEN_ERROR("UserDefault: this run's progress is not saved: %s", unsaved_.c_str());
    saidUnsaved_ = true;
    return false;
  }
  if (mode_ == FlushMode::Immediate) {
    if (!dirty_) return true;
    lastWriteOk_ = writeNowLocked();
    return lastWriteOk_;
  }
  if (!dirty_) return true;
  // A write under way took its values before this change: this asks for one more, and any number
  // of flushes until the worker gets to it make that one write.
  writeRequested_ = true;
  forgetForkedWorkerLocked();
  if (!worker_) {
    worker_ = std::make_unique<std::thread>([this] { workerLoop(); });
    workerPid_ = ::getpid();
  }
  lock.unlock();
  wake_.notify_one();
  return true;
}

void UserDefault::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return writeRequested_ || stopping_; });
    if (!writeRequested_) return;  // closing with nothing left to write
    writeRequested_ = false;
    if (!dirty_ || !unsaved_.empty()) {
      finished_.notify_all();
      continue;
    }
    // The values of this moment go to disk; later changes mark the store dirty again.
    const std::string path = resolvedPathLocked();
    const std::string xml = store_.toXml();
    const Writer writer = writer_;
    dirty_ = false;
    writing_ = true;
    lock.unlock();
    std::string error;
    const bool ok = writeWith(writer, path, xml, &error);
    if (!ok) LUMEN_ERROR("UserDefault: cannot save the store: %s", error.c_str());
    lock.lock();
    writing_ = false;
    lastWriteOk_ = ok;
    if (!ok) dirty_ = true;  // kept for the next flush
    finished_.notify_all();
  }
}

void UserDefault::forgetForkedWorkerLocked() {
  if (!worker_ || workerPid_ == ::getpid()) return;
  // In a forked child the parent's worker does not exist, yet it may still be registered as a waiter
  // of the condition variables, which would swallow wake-ups: start over with fresh ones.
  forkedWorker_ = worker_.release();
  new (&wake_) std::condition_variable;
  new (&finished_) std::condition_variable;
  // The parent's write never finishes in the child, so a wait on this flag would not end.
  writing_ = false;
}

void UserDefault::waitForWritesLocked(std::unique_lock<std::mutex>& lock) {
  forgetForkedWorkerLocked();
  if (!worker_) return;
  // Waits for both flags: a request not yet taken and a write in progress. The mutex is free while
  // waiting, so the worker can advance.
  finished_.wait(lock, [this] { return !writeRequested_ && !writing_; });
}

bool UserDefault::waitForWrites() {
  std::unique_lock lock(mutex_);
  waitForWritesLocked(lock);
  return lastWriteOk_;
}

bool UserDefault::flushNow() {
  if (!flush()) return false;
  return waitForWrites();
}

void UserDefault::setFlushMode(FlushMode mode) {
  std::unique_lock lock(mutex_);
  // A background write already requested finishes under the old mode before the switch.
  waitForWritesLocked(lock);
  mode_ = mode;
}

void UserDefault::setWriter(Writer writer) {
  std::unique_lock lock(mutex_);
  // Once this wait is over the worker is no longer calling the old writer, so what it refers to
  // may be released after the return.
  waitForWritesLocked(lock);
  writer_ = std::move(writer);
}

UserDefault::FlushMode UserDefault::flushMode() {
  std::lock_guard lock(mutex_);
  return mode_;
}

void UserDefault::setStorePath(const std::string& path) {
  std::unique_lock lock(mutex_);
  waitForWritesLocked(lock);
  path_ = FileUtils::absolutePath(path);
  loaded_ = false;
  dirty_ = false;
  unsaved_.clear();
  lastWriteOk_ = true;
  store_ = PlistValue::makeDict();
}

std::string UserDefault::storePath() {
  std::lock_guard lock(mutex_);
  return resolvedPathLocked();
}

std::optional<std::string> UserDefault::unsavedReason() {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  if (unsaved_.empty()) return std::nullopt;
  return unsaved_;
}

void UserDefault::purge() {
  // Resets the memory only; the file on disk is not deleted.
  setStorePath({});
}

Json UserDefault::toJson() {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  return store_.toJson();
}

}  // namespace lumen
