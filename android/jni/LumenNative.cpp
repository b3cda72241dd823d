// The library's load hook and the engine entry points that the host's Java engine class
// org.lumen.lib.LumenNative calls (docs/android.md). Each entry converts its Java arguments and
// hands over to NativeHost, which does the work on the engine thread.

#include <jni.h>

#include <memory>
#include <vector>

#include "JavaVM.h"
#include "JniHostBridge.h"
#include "NativeHost.h"
#include "base/Log.h"
#include "demoClass.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlPlatform.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace host = quillbrook::android;
namespace jni = quillbrook::jni;

namespace {

// Null text becomes an empty string, and the receiver decides what that means: the content folder
// falls back to the working folder, the writable folder stays unchanged and the language becomes
// "en".
std::string stringArgument(JNIEnv* env, jstring text, const char* what) {
  std::optional<std::string> value = jni::toUtf8(env, text);
  if (!value) {
    LUMEN_WARN("%s: the host passed no text", what);
    return {};
  }
  return *value;
}

// Several fingers at once (moves, cancels): ids and positions of equal length.
void touches(JNIEnv* env, lumen::TouchPhase phase, jintArray ids, jfloatArray xs, jfloatArray ys) {
  if (!ids || !xs || !ys) {
    LUMEN_WARN("touches without ids or positions ignored");
    return;
  }
  const jsize n = env->GetArrayLength(ids);
  // A mismatch drops the whole batch, since an id could no longer be paired with its position.
  if (env->GetArrayLength(xs) != n || env->GetArrayLength(ys) != n) {
    LUMEN_WARN("touches with %d ids but %d and %d positions ignored", static_cast<int>(n),
               static_cast<int>(env->GetArrayLength(xs)), static_cast<int>(env->GetArrayLength(ys)));
    return;
  }
  std::vector<jint> id(static_cast<size_t>(n));
  std::vector<jfloat> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  // Copies the Java arrays into native buffers, so there is nothing to release afterwards,
  // whichever way the function returns.
  env->GetIntArrayRegion(ids, 0, n, id.data());
  env->GetFloatArrayRegion(xs, 0, n, x.data());
  env->GetFloatArrayRegion(ys, 0, n, y.data());
  // Stops before the buffers are used: after a failed copy they could still hold zeros, which
  // would pass for touches of finger 0 at the origin.
  if (jni::clearException(env, "reading touches")) return;
  // Fingers are passed on one by one in array order, so a position that is not finite costs just
  // that finger its event.
  for (jsize i = 0; i < n; ++i) host::touch(phase, id[i], x[i], y[i]);
}

}  // namespace

extern "C" {

// The VM calls this while loading the library, before Java can reach the entries below, so the
// bridge and the handlers are in place by the time the first surface launches the game.
JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
#ifdef __ANDROID__
  // A phone drops standard error: the log goes to logcat instead.
  lumen::setStderrLogging(false);
  lumen::addLogSink([](lumen::LogLevel level, const std::string& text) {
    const int priority = level == lumen::LogLevel::Error     ? ANDROID_LOG_ERROR
                         : level == lumen::LogLevel::Warning ? ANDROID_LOG_WARN
                                                             : ANDROID_LOG_INFO;
    __android_log_write(priority, "quillbrook", text.c_str());
  });
#endif
  // Comes before the bridge and the message box handler are installed, as both depend on the VM
  // pointer and class cache it fills.
  jni::onLoad(vm);
  HostBridge::setInstance(std::make_unique<jni::JniHostBridge>());
  // Title and text go in the order of the two String parameters in the signature. If the host
  // lacks the class or the method, the box is skipped with a log line.
  lumen::Platform::setMessageBoxHandler([](const std::string& title, const std::string& text) {
    jni::JniHostBridge::callStaticWithStrings(HostClass::kEngineActivity, "showMessageBox",
                                              "(Ljava/lang/String;Ljava/lang/String;)V", {title, text});
  });
  // Labels measure and draw their text with the game's own fonts.
  lumen::installTextRasterizer();
  // Names the JNI version the library needs; the VM refuses to load a library that returns one it
  // does not support. env() asks for the same version.
  return JNI_VERSION_1_6;
}

// The VM binds this function by its name, built from the Java package, class and method, so a
// rename on one side needs the same rename on the other. The jclass parameter belongs to a static
// Java method.
JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeSetContentPath(JNIEnv* env, jclass, jstring dir) {
  host::setContentDirectory(stringArgument(env, dir, "content folder"));
}

// Has to arrive before the first surface: once the game is launched, NativeHost ignores a new
// folder.
JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeSetWritablePath(JNIEnv* env, jclass,
                                                                            jstring dir) {
  host::setWritableDirectory(stringArgument(env, dir, "writable folder"));
}

JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeSetDeviceLanguage(JNIEnv* env, jclass,
                                                                              jstring code) {
  host::setDeviceLanguage(stringArgument(env, code, "device language"));
}

// Must come from the thread that will render, because NativeHost records the caller as the engine
// thread and looks for a GL context on it.
JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeSurfaceCreated(JNIEnv*, jclass, jint width,
                                                                           jint height) {
  host::surfaceCreated(width, height);
}

JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeSurfaceChanged(JNIEnv*, jclass, jint width,
                                                                           jint height) {
  host::surfaceChanged(width, height);
}

// The time is passed on unchanged in nanoseconds. NativeHost uses differences between frames, so
// the clock's starting point does not matter, but its unit does.
JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeRender(JNIEnv*, jclass, jlong frameTimeNanos) {
  host::renderFrame(frameTimeNanos);
}

// Begin and end carry a single finger, while move and cancel carry arrays. The id has to stay the
// same from begin to end for the phases to belong together.
JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeTouchesBegin(JNIEnv*, jclass, jint id, jfloat x,
                                                                         jfloat y) {
  host::touch(lumen::TouchPhase::Began, id, x, y);
}

JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeTouchesMove(JNIEnv* env, jclass, jintArray ids,
                                                                        jfloatArray xs, jfloatArray ys) {
  touches(env, lumen::TouchPhase::Moved, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeTouchesEnd(JNIEnv*, jclass, jint id, jfloat x,
                                                                       jfloat y) {
  host::touch(lumen::TouchPhase::Ended, id, x, y);
}

// Like moves, cancels go through touches(), so arrays of unequal length cancel nothing.
JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeTouchesCancel(JNIEnv* env, jclass, jintArray ids,
                                                                          jfloatArray xs, jfloatArray ys) {
  touches(env, lumen::TouchPhase::Cancelled, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeBackKey(JNIEnv*, jclass) {
  host::backKey();
}

// Returns after the store has been flushed, so the host may let the process end once this call is
// back.
JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeOnPause(JNIEnv*, jclass) {
  host::pause();
}

// Does nothing unless a pause came before it, so the resume that accompanies the host's first
// start is harmless.
JNIEXPORT void JNICALL Java_org_lumen_lib_LumenNative_nativeOnResume(JNIEnv*, jclass) {
  host::resume();
}

// Reads the live scene, so it belongs on the engine thread between frames. The result is null when
// the Java string cannot be made.
JNIEXPORT jstring JNICALL Java_org_lumen_lib_LumenNative_nativeDumpScene(JNIEnv* env, jclass) {
  return jni::toJava(env, host::dumpScene());
}

}  // extern "C"
