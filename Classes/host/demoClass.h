#pragma once
// The bridge to the Android host: outgoing calls of static Java methods and the native callbacks
// the host makes into the game.
//
// Outgoing calls go through a HostBridge. The default bridge (desktop, driver, tests) has no Java
// host: it records each call as a "host" event {"method": method, "class": class path,
// "signature": JNI signature[, "arg": text]} and does nothing else. The Android build installs a
// bridge that looks the method up by name and signature and calls it; a failed lookup does nothing.

#include <memory>
#include <optional>
#include <string>

// Java class paths, slash-separated as the Java native interface expects.
namespace HostClass {
inline constexpr const char* kActivity = "com/morvane/Brackenfold/Brackenfold";
inline constexpr const char* kBridge = "com/quarnet/lumen/jni/AndroidJNI";
inline constexpr const char* kEngineActivity = "org/lumen/lib/LumenActivity";
inline constexpr const char* kEngineView = "org/lumen/lib/LumenGLSurfaceView";
inline constexpr const char* kVideoAdActivity = "org/lumen/lib/TovrelActivityWithoutMoreRate";
}  // namespace HostClass

class HostBridge {
 public:
  virtual ~HostBridge() = default;
  // Calls a static Java method; `arg`, when given, is passed as a Java string.
  virtual void callStatic(const std::string& classPath, const std::string& method,
                          const std::string& signature, const std::optional<std::string>& arg) = 0;
  // Calls a static method that returns an object, then an instance method "()V" on that object.
  virtual void callOnStaticResult(const std::string& classPath, const std::string& getter,
                                  const std::string& getterSignature, const std::string& method) = 0;

  // The bridge in use; the recording bridge until another is installed.
  static HostBridge& instance();
  // nullptr restores the recording bridge.
  static void setInstance(std::unique_ptr<HostBridge> bridge);
};

// Records every call as a "host" event.
class RecordingHostBridge : public HostBridge {
 public:
  void callStatic(const std::string& classPath, const std::string& method, const std::string& signature,
                  const std::optional<std::string>& arg) override;
  void callOnStaticResult(const std::string& classPath, const std::string& getter,
                          const std::string& getterSignature, const std::string& method) override;
};

class demoClass {
 public:
  demoClass() = delete;

  // Cross-promotion.
  static void ORLPromotion_ShowMoreButton();
  static void ORLPromotion_HideMoreButton();
  static void ORLPromotion_ShowHomeScreenPopup(bool mainScreen);
  static void LoadORLPromotion() {}

  // Tells the host the language id (as decimal text).
  static void My_LanguageCodeIs(int id);

  // Advertising.
  static void ShowFullScreenAd();
  static void Initialize_AdmobBanner() {}
  static void Show_Banner();
  static void Hide_Banner();
  static bool isAdVisible() { return false; }
  static void ShowAdColonyAd();
  static bool isAdcolonyAdAvailable();
  static void ConfigureAdColony() {}
  static bool isValidForAdColonyAd() { return false; }

  // Back on the main screen without the language popup: the host decides how to leave.
  static void AskHostToLeave();

  static void setMultiTouchOn(bool on);
  static void Open_Share_Sheet();
  static void StartAnimation() {}
  static void StopAnimation() {}
  static void CheckInternetConnection() {}
};

// Native callbacks of the host's bridge class. They must run on the engine thread; the JNI entry
// points hand them over with deliverHostCallback().
namespace AndroidJNI {
// Text holding a decimal integer n (read like C's atoi): the view squeeze becomes n + 1 percent.
void ScaleMyView(const std::string& text);
void isAdColonyAdAvailable();
void AdColonyVideoShown();
void saveShareCallback();
}  // namespace AndroidJNI

// Runs the native callback `name` with its argument at once; false for an unknown name.
// Engine thread only (the driver's `host NAME [ARG]`).
bool invokeHostCallback(const std::string& name, const std::string& arg);
// The same from any thread: the callback runs on the engine thread at the start of the next frame.
// False for an unknown name, and for a call refused because too many wait already (logged; see
// lumen::postHostTask). ScaleMyView calls that wait together make one, with the last value.
bool deliverHostCallback(const std::string& name, const std::string& arg);
bool isHostCallback(const std::string& name);
