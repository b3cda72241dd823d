#pragma once
// The persistent user-defaults store: bool, integer, float and string values by key.
//
// Kept as an XML property list holding one dictionary at FileUtils::writablePath() +
// "UserDefault.plist" unless setStorePath() names another file (the driver's --store FILE).
// The file is read on first use. A file that cannot be read or parsed is moved aside as
// "<name>.corrupt-<timestamp>" with a logged error and the store starts empty. Setters change the
// store in memory; flush() writes the whole store atomically (temporary file, fsync, rename), so a
// crash or a failed write leaves the previous file intact.
//
// Reads convert between kinds like property-list values do (an integer read as a string gives its
// digits, "true" read as a bool is true, ...). A missing key gives the supplied default.
// All members may be called from any thread.

#include <mutex>
#include <string>

#include "base/Json.h"
#include "data/PropertyList.h"

namespace lumen {

class UserDefault {
 public:
  static UserDefault& instance();

  bool getBoolForKey(const std::string& key, bool defaultValue = false);
  int getIntegerForKey(const std::string& key, int defaultValue = 0);
  float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
  double getDoubleForKey(const std::string& key, double defaultValue = 0.0);
  std::string getStringForKey(const std::string& key, const std::string& defaultValue = {});
  bool hasKey(const std::string& key);

  void setBoolForKey(const std::string& key, bool value);
  void setIntegerForKey(const std::string& key, int value);
  void setFloatForKey(const std::string& key, float value);
  void setDoubleForKey(const std::string& key, double value);
  void setStringForKey(const std::string& key, const std::string& value);

  // Writes the store to disk if it changed since the last successful flush. Returns false (and
  // logs) when the write failed; the previous file then stays as it was and the change is kept in
  // memory for the next flush.
  bool flush();

  // Uses another file for the store; the current contents are dropped (not flushed) and the new
  // file is read on next use. An empty path restores the default location.
  void setStorePath(const std::string& path);
  std::string storePath();

  // Forgets everything in memory and the chosen path, as if the process had just started.
  void purge();

  // The whole store as a JSON object, keys in store order.
  Json toJson();

 private:
  UserDefault() = default;
  void ensureLoadedLocked();
  void moveAsideLocked(const std::string& path, const std::string& reason);
  std::string resolvedPathLocked() const;
  void setLocked(const std::string& key, PlistValue value);
  const PlistValue* findLocked(const std::string& key);

  std::mutex mutex_;
  std::string path_;
  bool loaded_ = false;
  bool dirty_ = false;
  // Set when a damaged store file could not be moved aside: it is then never overwritten.
  bool keepDamagedFile_ = false;
  PlistValue store_ = PlistValue::makeDict();
};

}  // namespace lumen
