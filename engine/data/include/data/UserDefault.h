#pragma once
// The persistent user-defaults store: bool, integer, float and string values by key.
//
// Kept as an XML property list holding one dictionary at FileUtils::writablePath() +
// "UserDefault.plist" unless setStorePath() names another file (the driver's --store FILE).
// The file is read on first use, straight from its path (a relative path is taken from the working
// directory, never looked up among the content folders). The store file is never used through a
// symbolic link (folders above it may be links): only a regular file at the path itself is read,
// moved aside or replaced, and one of at most 64 MiB is read. Anything else there (a link, a
// directory, a device, a FIFO), or a path that cannot be reached, is left as it is: an error is
// logged and play goes on with a store that is not saved (unsavedReason() says why). A missing file
// is a first run. A store file that cannot be parsed is moved aside as "<name>.corrupt-<timestamp>"
// and play resumes from the last good copy, "<name>.good", with one logged error naming both
// (or starts empty when there is no good copy). Temporary files that earlier runs killed during a
// write left beside it are removed. Setters change the store in memory; flush() writes the whole
// store atomically (temporary file, fsync, rename), so a crash or a failed write leaves the
// previous file intact, then the last good copy the same way (one more atomic write of the same
// text per flush).
//
// Writing happens on a background thread of the store's own (FlushMode::Background, the default
// where threads exist): flush() only asks for a write and returns at once, so the caller never waits
// on the disk, and flushes that come in a burst while a write is under way are coalesced into one
// more write of the latest values. Reads always see the latest values in memory. waitForWrites()
// completes what has been asked for (the game calls it when it goes to the background, and the
// store does at exit). FlushMode::Immediate writes inside flush() (single-threaded platforms).
//
// Keys and text values must not hold a NUL character (the file format has no way to keep one):
// such a write is refused with a logged error and the store keeps its previous value.
//
// Reads convert between kinds like property-list values do (an integer read as a string gives its
// digits, "true" read as a bool is true, ...). A missing key gives the supplied default.
// All members may be called from any thread.

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/Json.h"
#include "data/PropertyList.h"

namespace lumen {

class UserDefault {
 public:
  enum class FlushMode { Background, Immediate };
  // Puts the whole store text in place durably and atomically; false with a reason on failure.
  using Writer = std::function<bool(const std::string& path, const std::string& text, std::string* error)>;

  static UserDefault& instance();
  ~UserDefault();
  UserDefault(const UserDefault&) = delete;
  UserDefault& operator=(const UserDefault&) = delete;

  bool getBoolForKey(const std::string& key, bool defaultValue = false);
  int getIntegerForKey(const std::string& key, int defaultValue = 0);
  float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
  double getDoubleForKey(const std::string& key, double defaultValue = 0.0);
  std::string getStringForKey(const std::string& key, const std::string& defaultValue = {});
  bool hasKey(const std::string& key);
  // The stored value itself, for callers that check its kind; nullopt when absent.
  std::optional<PlistValue> valueForKey(const std::string& key);

  void setBoolForKey(const std::string& key, bool value);
  void setIntegerForKey(const std::string& key, int value);
  void setFloatForKey(const std::string& key, float value);
  void setDoubleForKey(const std::string& key, double value);
  void setStringForKey(const std::string& key, const std::string& value);

  // Writes the store to disk if it changed since the last successful write. In Background mode the
  // write is only asked for; a write that fails later is logged, leaves the previous file as it was
  // and keeps the change in memory for the next flush. In Immediate mode the write happens now and
  // false (and a log line) means it failed. Both give false when the store may not be saved at all
  // (a damaged file that could not be moved aside).
  bool flush();
  // Waits until every write asked for so far is on disk (or has failed). False when the last
  // write failed.
  bool waitForWrites();
  // flush() then waitForWrites(): for the last write of a run.
  bool flushNow();

  // Background (default where threads exist) or Immediate. Leaving Background first completes the
  // writes asked for.
  void setFlushMode(FlushMode mode);
  FlushMode flushMode();
  // Replaces how the store text reaches its place (another storage, a test); null restores
  // FileUtils::writeFileAtomically. Runs on the writer thread in Background mode.
  void setWriter(Writer writer);

  // Uses another file for the store; writes already asked for are completed, other unsaved
  // contents are dropped (not flushed) and the new file is read on next use. A relative path is
  // taken from the working directory at this call. An empty path restores the default location.
  void setStorePath(const std::string& path);
  std::string storePath();

  // Forgets everything in memory and the chosen path, as if the process had just started.
  void purge();

  // Reads the store if it was not yet, and says why this run's changes cannot be saved, if they
  // cannot: something other than a regular file at the store path, a damaged store that cannot
  // be moved aside, a folder that cannot be reached.
  std::optional<std::string> unsavedReason();
  // The last good copy kept beside a store file: "<store>.good".
  static std::string goodCopyPath(const std::string& storePath);

  // The whole store as a JSON object, keys in store order.
  Json toJson();

 private:
  UserDefault();
  void ensureLoadedLocked();
  // Where the damaged store went, or nullopt with the reason in `failure`.
  std::optional<std::string> moveAsideLocked(const std::string& path, std::string& failure);
  static std::optional<PlistValue> readStoreFile(const std::string& path, std::string& problem);
  std::string resolvedPathLocked() const;
  void setLocked(const std::string& key, PlistValue value);
  const PlistValue* findLocked(const std::string& key);
  bool writeNowLocked();
  void waitForWritesLocked(std::unique_lock<std::mutex>& lock);
  void forgetForkedWorkerLocked();
  void workerLoop();

  std::mutex mutex_;
  std::string path_;
  bool loaded_ = false;
  bool dirty_ = false;
  // Why this run's changes are not saved (something other than a store file at the path, a damaged
  // store that could not be moved aside, no folder for it), or empty. Said once when a flush meets it.
  std::string unsaved_;
  bool saidUnsaved_ = false;
  PlistValue store_ = PlistValue::makeDict();

  // The background writer.
  FlushMode mode_;
  Writer writer_;
  std::unique_ptr<std::thread> worker_;
  pid_t workerPid_ = 0;  // a forked child has no worker of its own
  // The parent's worker as a forked child sees it: never joined or freed there.
  std::thread* forkedWorker_ = nullptr;
  std::condition_variable wake_;      // a write was asked for, or the store is closing
  std::condition_variable finished_;  // a write ended
  bool writeRequested_ = false;
  bool writing_ = false;
  bool stopping_ = false;
  bool lastWriteOk_ = true;
};

}  // namespace lumen
