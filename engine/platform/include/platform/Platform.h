#pragma once
// Services of the host system the game asks for: a modal message box, the device language and
// opening a web address. Platform back ends (desktop window, browser, Android host) install their
// own handlers; without them every call is recorded and logged, which is what headless runs see.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace lumen {

class Platform {
 public:
  using MessageBoxHandler = std::function<void(const std::string& title, const std::string& text)>;
  using URLHandler = std::function<void(const std::string& url)>;
  using LanguageProvider = std::function<std::string()>;

  // Records a "messagebox" event {"title", "text"}, then shows the box through the installed
  // handler, or logs it when there is none.
  static void showMessageBox(const std::string& title, const std::string& text);
  static void setMessageBoxHandler(MessageBoxHandler handler);

  // The device's language as a lowercase code ("fr"). In order: the override, the installed
  // provider (e.g. the Android host), then the first non-empty of LC_ALL, LC_MESSAGES and LANG;
  // "C", "POSIX" or nothing at all give "en".
  static std::string deviceLanguageCode();
  // Returned verbatim by deviceLanguageCode() while non-empty (the driver's --lang CODE).
  static void setLanguageOverride(std::string code);
  static void setLanguageProvider(LanguageProvider provider);
  // The language part of a locale name: "fr_FR.UTF-8" -> "fr", "C"/"POSIX"/"" -> "en".
  static std::string languageFromLocale(std::string_view locale);

  // Records a "host" event {"method": "openURL", "arg": url}, then passes the address to
  // the handler.
  static void openURL(const std::string& url);
  static void setURLHandler(URLHandler handler);

  // Gives the heap's free pages back to the system (the pictures of a scene just replaced, the GL
  // driver's texture storage); called once per scene change. Does nothing where the C library has
  // no such call.
  static void returnFreeMemory();
  // The same, between scene changes: hands the free pages back once the heap's free space has
  // grown by `bytes` since it was last handed back or last smaller (a large picture decoded and
  // uploaded, a screen-sized texture let go). Cheap enough to call after every frame; returns
  // whether it trimmed.
  static bool returnFreeMemoryOver(size_t bytes = size_t{4} << 20);
  // Heap blocks of `bytes` and more (screen-sized decoded pictures and their GL copies) get a
  // mapping of their own, handed back to the system when freed. Left alone, glibc raises that size
  // to the largest block freed so far (up to 32 MiB) and keeps later ones of that size as resident
  // holes in the heap. Call once at start, before the large allocations.
  static void setLargeBlockSize(size_t bytes = size_t{4} << 20);
};

}  // namespace lumen
