#include "platform/Platform.h"

#include <cstdlib>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/Events.h"
#include "base/Log.h"

namespace lumen {

namespace {
// The language may be asked for from the host's thread, so the settings are guarded.
struct Settings {
  std::mutex mutex;
  Platform::MessageBoxHandler messageBox;
  Platform::URLHandler openURL;
  Platform::LanguageProvider language;
  std::string languageOverride;
};

// Built on first use, so handlers can be installed even while other static objects are still being
// constructed.
Settings& settings() {
  static Settings s;
  return s;
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
}  // namespace

void Platform::showMessageBox(const std::string& title, const std::string& text) {
  Json fields = Json::object();
  fields.set("title", title);
  fields.set("text", text);
  EventRecorder::instance().record("messagebox", std::move(fields));
  MessageBoxHandler handler;
  {
    // Copied under the lock but called after it is released: the mutex is not recursive, so a
    // handler that installs another handler would otherwise deadlock.
    std::lock_guard lock(settings().mutex);
    handler = settings().messageBox;
  }
  if (handler)
    handler(title, text);
  else
    LUMEN_LOG("Message box: %s: %s", title.c_str(), text.c_str());
}

void Platform::setMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(settings().mutex);
  settings().messageBox = std::move(handler);
}

std::string Platform::languageFromLocale(std::string_view locale) {
  // "ll_CC.encoding@modifier": the language is everything before the first separator.
  size_t end = locale.find_first_of("_.@-");
  std::string_view language = locale.substr(0, end);
  // "C.UTF-8" is cut to "C" and gives "en", while "pt_BR.UTF-8" gives "pt". A string without
  // separators is used whole.
  if (language.empty() || language == "C" || language == "POSIX") return "en";
  std::string code;
  for (char c : language) {
    if (!isLetter(c)) return "en";
    code += lower(c);
  }
  return code;
}

std::string Platform::deviceLanguageCode() {
  LanguageProvider provider;
  {
    std::lock_guard lock(settings().mutex);
    // The override is returned as it was set, with no lowercasing or cutting at separators;
    // setting an empty string switches it off.
    if (!settings().languageOverride.empty()) return settings().languageOverride;
    provider = settings().language;
  }
  if (provider) {
    std::string code = provider();
    if (!code.empty()) return code;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable that is not empty decides: LC_ALL=C gives "en" even when LANG=fr_FR.
    if (value && *value) return languageFromLocale(value);
  }
  return "en";
}

void Platform::setLanguageOverride(std::string code) {
  std::lock_guard lock(settings().mutex);
  settings().languageOverride = std::move(code);
}

void Platform::setLanguageProvider(LanguageProvider provider) {
  std::lock_guard lock(settings().mutex);
  settings().language = std::move(provider);
}

void Platform::openURL(const std::string& url) {
  Json fields = Json::object();
  fields.set("method", "openURL");
  fields.set("arg", url);
  EventRecorder::instance().record("host", std::move(fields));
  URLHandler handler;
  {
    std::lock_guard lock(settings().mutex);
    handler = settings().openURL;
  }
  if (handler)
    handler(url);
  else
    LUMEN_LOG("Open URL: %s", url.c_str());
}

void Platform::setURLHandler(URLHandler handler) {
  std::lock_guard lock(settings().mutex);
  settings().openURL = std::move(handler);
}

namespace {
// The heap's free bytes when its pages were last handed back, lowered as the free space is reused.
size_t freeAtLastTrim = 0;

size_t heapFreeBytes() {
#if defined(__GLIBC__)
  return mallinfo2().fordblks;
#else
  return 0;
#endif
}
}  // namespace

void Platform::returnFreeMemory() {
#if defined(__GLIBC__)
  // glibc keeps the heap's free pages resident after a scene's pictures are freed; hand them back
  // once per scene change rather than on every free, so decoding keeps reusing warm pages.
  malloc_trim(0);
#endif
  freeAtLastTrim = heapFreeBytes();
}

void Platform::setLargeBlockSize(size_t bytes) {
#if defined(__GLIBC__)
  // Fixing the size also stops glibc from moving it; the heap's top is trimmed past twice that
  // size, as glibc does for the size it picks itself.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
#else
  (void)bytes;
#endif
}

bool Platform::returnFreeMemoryOver(size_t bytes) {
  const size_t free = heapFreeBytes();
  // Free space taken into use again is resident again: growth is counted from the lowest point.
  if (free < freeAtLastTrim) freeAtLastTrim = free;
  if (free < freeAtLastTrim + bytes || bytes == 0) return false;
  returnFreeMemory();
  return true;
}

}  // namespace lumen
