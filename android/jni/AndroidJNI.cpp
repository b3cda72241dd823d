// The native callbacks that the host's bridge class com.quarnet.lumen.jni.AndroidJNI declares.
// They may arrive on any of the host's threads; NativeHost runs them on the engine thread.

#include <jni.h>

#include "JavaVM.h"
#include "NativeHost.h"
#include "base/Log.h"

namespace host = quillbrook::android;

extern "C" {

JNIEXPORT void JNICALL Java_com_quarnet_lumen_jni_AndroidJNI_ScaleMyView(JNIEnv* env, jobject, jstring text) {
  std::optional<std::string> value = quillbrook::jni::toUtf8(env, text);
  if (!value) {
    // No text at all is a host fault, not a request for a 1 % view.
    LUMEN_WARN("ScaleMyView without text ignored; the view stays as it is");
    return;
  }
  host::receiveHostCallback("ScaleMyView", *value);
}

JNIEXPORT void JNICALL Java_com_quarnet_lumen_jni_AndroidJNI_isAdColonyAdAvailable(JNIEnv*, jobject) {
  host::receiveHostCallback("isAdColonyAdAvailable", {});
}

JNIEXPORT void JNICALL Java_com_quarnet_lumen_jni_AndroidJNI_AdColonyVideoShown(JNIEnv*, jobject) {
  host::receiveHostCallback("AdColonyVideoShown", {});
}

JNIEXPORT void JNICALL Java_com_quarnet_lumen_jni_AndroidJNI_saveShareCallback(JNIEnv*, jobject) {
  host::receiveHostCallback("saveShareCallback", {});
}

}  // extern "C"
