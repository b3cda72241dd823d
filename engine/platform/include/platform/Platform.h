#pragma once
// Services of the host system the game asks for: a modal message box, the device language and
// opening a web address. Platform back ends (desktop window, browser, Android host) install their
// own handlers; without them every call is recorded and logged, which is what headless runs see.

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
};

}  // namespace lumen
