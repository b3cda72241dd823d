#pragma once
// The Java virtual machine the library was loaded into, and what every call into Java needs: an
// environment for the calling thread (native threads are attached on first use and detached when
// they end), the host classes resolved once in JNI_OnLoad (a native thread's own class loader sees
// only system classes), string conversion and clearing of pending Java exceptions.

#include <jni.h>

#include <optional>
#include <string>

namespace quillbrook::jni {

// Keeps the VM and caches global references to the host classes (missing ones are logged).
void onLoad(JavaVM* vm);
// The VM, or null before JNI_OnLoad.
JavaVM* vm();

// The environment of the calling thread, attaching it to the VM when needed; null (logged) when
// there is no VM or the thread cannot be attached.
JNIEnv* env();

// A local reference to the host class at `classPath` as JNI_OnLoad found it; null when the host
// has no such class. The caller deletes it.
jclass hostClass(JNIEnv* env, const char* classPath);

// Clears a pending Java exception; true (and logged with `what`) when there was one.
bool clearException(JNIEnv* env, const std::string& what);

// Java string to UTF-8. A null reference gives nullopt; unpaired surrogates become U+FFFD.
std::optional<std::string> toUtf8(JNIEnv* env, jstring text);
// UTF-8 to a new local Java string (malformed bytes become U+FFFD); null when the VM is out of memory.
jstring toJava(JNIEnv* env, const std::string& text);

// Pushes a local reference frame and pops it when destroyed, releasing every local reference made
// in between: an engine thread that never returns to Java would otherwise collect them until the
// VM's table overflows.
class LocalFrame {
 public:
  LocalFrame(JNIEnv* env, jint capacity);
  ~LocalFrame();
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;
  bool ok() const { return ok_; }

 private:
  JNIEnv* env_;
  bool ok_;
};

}  // namespace quillbrook::jni
