/*
 * Keeps key-value settings in one in-memory dictionary that is read from a property-list file on
 * first use and written back on request. Getters and setters take the mutex, then go through
 * findLocked() or setLocked(), which load the file if needed. A setter that changes a value marks
 * the store dirty, and flush() writes only a dirty store. Functions ending in Locked expect the
 * caller to hold the mutex; it is not recursive, so they must not call the public members.
 */
#include "data/UserDefault.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/Log.h"
#include "data/FileUtils.h"

namespace lumen {

namespace {
constexpr const char* kStoreFileName = "UserDefault.plist";

// Uses lstat so that a dangling symbolic link also counts as a taken name.
bool pathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// UTC time to the second, such as 20240501-120000; two calls within one second give the same text.
std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts);
  return buffer;
}
}  // namespace

UserDefault& UserDefault::instance() {
  static UserDefault store;
  return store;
}

std::string UserDefault::resolvedPathLocked() const {
  if (!path_.empty()) return path_;
  return FileUtils::instance().writablePath() + kStoreFileName;
}

void UserDefault::moveAsideLocked(const std::string& path, const std::string& reason) {
  std::string base = path + ".corrupt-" + timestamp();
  std::string aside = base;
  // rename() would replace an existing file, so a free name is sought first: a second damaged
  // store in the same second gets the suffix "-2", the next "-3".
  for (int n = 2; pathExists(aside); ++n) aside = base + "-" + std::to_string(n);
  if (::rename(path.c_str(), aside.c_str()) == 0) {
    LUMEN_ERROR("UserDefault: store %s is damaged (%s); moved it to %s and starting with an empty store",
                path.c_str(), reason.c_str(), aside.c_str());
    return;
  }
  // Saved at once, because the copy attempt below may overwrite errno before the final message
  // uses it.
  int renameError = errno;
  // Renaming can fail where writing a copy works (for example a file owned by someone else).
  if (auto bytes = FileUtils::instance().getString(path)) {
    std::string copyError;
    if (FileUtils::writeFileAtomically(aside, *bytes, &copyError)) {
      LUMEN_ERROR("UserDefault: store %s is damaged (%s); copied it to %s and starting with an empty store",
                  path.c_str(), reason.c_str(), aside.c_str());
      return;
    }
  }
  keepDamagedFile_ = true;
  LUMEN_ERROR(
      "UserDefault: store %s is damaged (%s) and cannot be moved aside (%s); starting with an empty "
      "store that will not be saved over it",
      path.c_str(), reason.c_str(), std::strerror(renameError));
}

void UserDefault::ensureLoadedLocked() {
  if (loaded_) return;
  // Set before reading, so a failed load is not repeated on each access. The flags are reset here
  // too, ahead of moveAsideLocked(), which may set keepDamagedFile_.
  loaded_ = true;
  dirty_ = false;
  keepDamagedFile_ = false;
  store_ = PlistValue::makeDict();
  std::string path = resolvedPathLocked();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Only ENOENT means there is no store; another error, such as a denied folder, may hide
    // existing data, so it is treated as damage.
    if (errno != ENOENT) moveAsideLocked(path, std::strerror(errno));
    return;  // no store yet: a first run
  }
  if (!S_ISREG(st.st_mode)) {
    moveAsideLocked(path, "not a regular file");
    return;
  }
  auto text = FileUtils::instance().getString(path);
  if (!text) {
    moveAsideLocked(path, "unreadable");
    return;
  }
  std::string error;
  auto value = PlistValue::fromString(*text, &error);
  if (!value) {
    moveAsideLocked(path, text->empty() ? std::string("empty file") : error);
    return;
  }
  if (!value->isDict()) {
    moveAsideLocked(path, "not a dictionary");
    return;
  }
  store_ = std::move(*value);
}

// The pointer leads into store_, so callers must convert or copy the value before they release the
// mutex.
const PlistValue* UserDefault::findLocked(const std::string& key) {
  ensureLoadedLocked();
  return store_.valueForKey(key);
}

void UserDefault::setLocked(const std::string& key, PlistValue value) {
  ensureLoadedLocked();
  const PlistValue* old = store_.valueForKey(key);
  // Storing an equal value leaves dirty_ as it is, so it causes no disk write by itself.
  if (old && *old == value) return;
  store_.set(key, std::move(value));
  dirty_ = true;
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
  std::lock_guard lock(mutex_);
  const PlistValue* v = findLocked(key);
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
  // Widening 0.1f directly would store about 0.10000000149 instead.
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

// The mutex stays held during the write, so other threads' reads and writes wait for the disk.
bool UserDefault::flush() {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  if (!dirty_) return true;
  std::string path = resolvedPathLocked();
  if (keepDamagedFile_) {
    LUMEN_ERROR("UserDefault: not saving over the damaged store %s", path.c_str());
    return false;
  }
  std::string error;
  if (!FileUtils::writeFileAtomically(path, store_.toXml(), &error)) {
    LUMEN_ERROR("UserDefault: cannot save the store: %s", error.c_str());
    return false;
  }
  // Cleared only after success, so a failed write is tried again by the next flush.
  dirty_ = false;
  return true;
}

void UserDefault::setStorePath(const std::string& path) {
  std::lock_guard lock(mutex_);
  path_ = path;
  // Makes the next access load from the new path; keepDamagedFile_ is cleared as well because it
  // concerned the old file.
  loaded_ = false;
  dirty_ = false;
  keepDamagedFile_ = false;
  store_ = PlistValue::makeDict();
}

std::string UserDefault::storePath() {
  std::lock_guard lock(mutex_);
  return resolvedPathLocked();
}

// Takes no lock itself, since setStorePath() locks the mutex and a second lock would deadlock.
void UserDefault::purge() {
  setStorePath({});
}

Json UserDefault::toJson() {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  return store_.toJson();
}

}  // namespace lumen
