/*
 * Carries calls between the game and its Android host in both directions. Outgoing calls turn a
 * game request into a class path, method name and signature and hand it to the bridge held in one
 * shared slot, which starts as a recorder that only logs events. Incoming calls arrive by name,
 * are looked up in a fixed table and run an AndroidJNI function, either at once or queued for the
 * engine thread. The two directions meet in the stored ad flag, which the host's callbacks write
 * and the game reads back.
 */
#include "demoClass.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>

#include "AppDelegate.h"
#include "Globals.h"
#include "base/EngineThread.h"
#include "base/Events.h"
#include "base/Log.h"
#include "data/PropertyList.h"
#include "data/UserDefault.h"
#include "gameConfig.h"
#include "platform/Platform.h"

namespace {

// JNI descriptor of a method that takes no arguments and returns an object of the activity class.
constexpr const char* kActivitySignature = "()Lcom/morvane/Brackenfold/Brackenfold;";
constexpr const char* kVoidSignature = "()V";
constexpr const char* kStringArgSignature = "(Ljava/lang/String;)V";

// Holds the bridge in a function-local static, so the recorder is made on first use and instance()
// has an object to return however early it is called.
std::unique_ptr<HostBridge>& bridgeSlot() {
  static std::unique_ptr<HostBridge> bridge = std::make_unique<RecordingHostBridge>();
  return bridge;
}

lumen::Json hostEvent(const std::string& classPath, const std::string& method, const std::string& signature) {
  lumen::Json event = lumen::Json::object();
  event.set("method", method);
  event.set("class", classPath);
  event.set("signature", signature);
  return event;
}

// Flushed at once, so the flag does not wait for a later change to be written out.
void setAdColonyAvailable(bool available) {
  lumen::UserDefault& store = lumen::UserDefault::instance();
  store.setBoolForKey(StoreKey::kIsAdColonyAdAvailable, available);
  store.flush();
}

using Callback = std::function<void(const std::string&)>;

// The keys are the names the host must send, letter for letter; only ScaleMyView uses its
// argument. Nothing changes the table once it is built, so deliverHostCallback() can search it
// from another thread.
const std::unordered_map<std::string, Callback>& callbacks() {
  static const std::unordered_map<std::string, Callback> table = {
      {"ScaleMyView", [](const std::string& arg) { AndroidJNI::ScaleMyView(arg); }},
      {"isAdColonyAdAvailable", [](const std::string&) { AndroidJNI::isAdColonyAdAvailable(); }},
      {"AdColonyVideoShown", [](const std::string&) { AndroidJNI::AdColonyVideoShown(); }},
      {"saveShareCallback", [](const std::string&) { AndroidJNI::saveShareCallback(); }},
  };
  return table;
}

}  // namespace

HostBridge& HostBridge::instance() {
  return *bridgeSlot();
}

// The assignment destroys the previous bridge, so a reference obtained from instance() before this
// call must not be used after it.
void HostBridge::setInstance(std::unique_ptr<HostBridge> bridge) {
  bridgeSlot() = bridge ? std::move(bridge) : std::make_unique<RecordingHostBridge>();
}

void RecordingHostBridge::callStatic(const std::string& classPath, const std::string& method,
                                     const std::string& signature, const std::optional<std::string>& arg) {
  lumen::Json event = hostEvent(classPath, method, signature);
  // The field is left out when no argument was given; an empty text still produces an "arg" field.
  if (arg) event.set("arg", *arg);
  lumen::EventRecorder::instance().record("host", std::move(event));
}

// Leaves two events in call order: the getter, then the method with "on" naming the getter whose
// result it is called on.
void RecordingHostBridge::callOnStaticResult(const std::string& classPath, const std::string& getter,
                                             const std::string& getterSignature, const std::string& method) {
  auto& recorder = lumen::EventRecorder::instance();
  recorder.record("host", hostEvent(classPath, getter, getterSignature));
  lumen::Json event = hostEvent(classPath, method, kVoidSignature);
  event.set("on", getter);
  recorder.record("host", std::move(event));
}

void demoClass::ORLPromotion_ShowMoreButton() {
  HostBridge::instance().callStatic(HostClass::kActivity, "showMore", kActivitySignature, std::nullopt);
}

void demoClass::ORLPromotion_HideMoreButton() {
  HostBridge::instance().callStatic(HostClass::kActivity, "hideMore", kActivitySignature, std::nullopt);
}

// The flag travels in the method name, not as an argument.
void demoClass::ORLPromotion_ShowHomeScreenPopup(bool mainScreen) {
  HostBridge::instance().callStatic(HostClass::kActivity, mainScreen ? "mainScreenTrue" : "mainScreenFalse",
                                    kActivitySignature, std::nullopt);
}

void demoClass::My_LanguageCodeIs(int id) {
  HostBridge::instance().callStatic(HostClass::kActivity, "call_multilang", kStringArgSignature,
                                    std::to_string(id));
}

void demoClass::ShowFullScreenAd() {
  AppDelegate::ShowFullScreenAd();
}

void demoClass::Show_Banner() {
  HostBridge::instance().callOnStaticResult(HostClass::kActivity, "getAd", kActivitySignature, "adshow");
}

void demoClass::Hide_Banner() {
  HostBridge::instance().callOnStaticResult(HostClass::kActivity, "getAd", kActivitySignature, "adhide");
}

void demoClass::ShowAdColonyAd() {
  HostBridge::instance().callStatic(HostClass::kVideoAdActivity, "showAdColonyVideoAd", kVoidSignature,
                                    std::nullopt);
}

// Reads the stored flag without asking the host, so the answer is as recent as the last ad
// callback that ran.
bool demoClass::isAdcolonyAdAvailable() {
  return lumen::UserDefault::instance().getBoolForKey(StoreKey::kIsAdColonyAdAvailable);
}

void demoClass::AskHostToLeave() {
  HostBridge::instance().callStatic(HostClass::kActivity, "getInstance", kActivitySignature, std::nullopt);
}

void demoClass::setMultiTouchOn(bool on) {
  HostBridge::instance().callStatic(HostClass::kEngineView, on ? "multitouchon" : "multitouchoff",
                                    kVoidSignature, std::nullopt);
}

void demoClass::Open_Share_Sheet() {
  HostBridge::instance().callStatic(HostClass::kBridge, "SaveImageAndroidJNI", kStringArgSignature,
                                    std::string("Image_Save.png"));
}

namespace AndroidJNI {

void ScaleMyView(const std::string& text) {
  // Leading blanks, sign and digits like C's atoi; out-of-range numbers are held to the int range.
  const int n = static_cast<int>(std::clamp<int64_t>(
      lumen::plist_text::toInteger(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  // The sum is made in 64 bits because n may be the largest int, where adding 1 would overflow.
  // Text "9" gives n = 9 and ScalePixels = 10.
  const float scale = static_cast<float>(static_cast<int64_t>(n) + 1);
  IsScaleWithAnimation = true;
  ScalePixels = scale;
  LUMEN_LOG("%d View Scale", n);
}

// Sets the flag that demoClass::isAdcolonyAdAvailable() reads; it is stored after the message box
// call returns.
void isAdColonyAdAvailable() {
  lumen::Platform::showMessageBox("AdColony ad Available", "AdColony ad Available");
  setAdColonyAvailable(true);
}

void AdColonyVideoShown() {
  lumen::Platform::showMessageBox("AdColony Video Compelte", "AdColony Video Compelte");
  // The shown video uses up the offer: the flag stays false until the host reports another ad.
  setAdColonyAvailable(false);
}

void saveShareCallback() {
  LUMEN_LOG("Sharing Done");
}

}  // namespace AndroidJNI

bool invokeHostCallback(const std::string& name, const std::string& arg) {
  auto found = callbacks().find(name);
  if (found == callbacks().end()) return false;
  found->second(arg);
  return true;
}

bool isHostCallback(const std::string& name) {
  return callbacks().contains(name);
}

// An unknown name is refused here, while the caller can still be told; the result of the later run
// is dropped. The task copies both strings because the caller's may be gone by the next frame. If
// ScaleMyView arrives with "3" and then "8" before that frame, it runs once, with "8".
bool deliverHostCallback(const std::string& name, const std::string& arg) {
  if (!callbacks().contains(name)) return false;
  // Only the view squeeze is a setting, where the latest value is all that matters; every other
  // callback runs once for each call, in order.
  return lumen::postHostTask([name, arg] { invokeHostCallback(name, arg); },
                             name == "ScaleMyView" ? name : std::string());
}
