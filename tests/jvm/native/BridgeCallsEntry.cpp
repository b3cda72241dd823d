// One more entry point for the JVM test of the outgoing calls: every call of demoClass, made once
// through the recording bridge (the driver's reference) and once through the JNI bridge.

#include <jni.h>

#include <memory>
#include <thread>

#include "JavaVM.h"
#include "JniHostBridge.h"
#include "base/Events.h"
#include "base/Json.h"
#include "demoClass.h"

namespace {

void callEveryOutgoing() {
  demoClass::ORLPromotion_ShowMoreButton();
  demoClass::ORLPromotion_HideMoreButton();
  demoClass::ORLPromotion_ShowHomeScreenPopup(true);
  demoClass::ORLPromotion_ShowHomeScreenPopup(false);
  demoClass::LoadORLPromotion();
  demoClass::My_LanguageCodeIs(38);
  demoClass::ShowFullScreenAd();
  demoClass::Initialize_AdmobBanner();
  demoClass::Show_Banner();
  demoClass::Hide_Banner();
  demoClass::ShowAdColonyAd();
  demoClass::AskHostToLeave();
  demoClass::setMultiTouchOn(true);
  demoClass::setMultiTouchOn(false);
  demoClass::Open_Share_Sheet();
}

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_jvmtest_BridgeCallsTest_recordEveryOutgoing(JNIEnv* env, jclass) {
  lumen::EventRecorder& recorder = lumen::EventRecorder::instance();
  recorder.setEnabled(true);
  recorder.take();
  HostBridge::setInstance(nullptr);
  callEveryOutgoing();
  HostBridge::setInstance(std::make_unique<quillbrook::jni::JniHostBridge>());
  lumen::Json events = lumen::Json::array();
  for (lumen::Json& e : recorder.take()) events.push(std::move(e));
  recorder.setEnabled(false);
  return quillbrook::jni::toJava(env, events.dump());
}

JNIEXPORT void JNICALL Java_jvmtest_BridgeCallsTest_callEveryOutgoing(JNIEnv*, jclass) {
  callEveryOutgoing();
}

// The same `rounds` times from a thread the VM does not know, which the bridge attaches. The
// thread never returns to Java, so a local reference left behind by any call would pile up.
JNIEXPORT void JNICALL Java_jvmtest_BridgeCallsTest_callEveryOutgoingFromNativeThread(JNIEnv*, jclass,
                                                                                      jint rounds) {
  std::thread([rounds] {
    for (jint i = 0; i < rounds; ++i) callEveryOutgoing();
  }).join();
}

}  // extern "C"
