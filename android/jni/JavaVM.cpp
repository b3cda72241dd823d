/*
 * Holds the process-wide link to Java: the VM pointer, the cached host classes and a per-thread
 * record of attachment. onLoad() has to run first, since env() returns null without the VM and
 * hostClass() finds nothing in an empty cache. Callers then take an environment from env(), open a
 * LocalFrame, and pass strings through toJava() and toUtf8(). Java exceptions are cleared close to
 * the call that raised them, because JNI allows very few calls while one is pending.
 */
#include "JavaVM.h"

#include <mutex>
#include <unordered_map>

#include "base/Log.h"
#include "base/Utf8.h"
#include "demoClass.h"

namespace quillbrook::jni {

namespace {

JavaVM* theVM = nullptr;

// Global references of the host classes found in JNI_OnLoad, by class path; null where missing.
std::mutex classMutex;
std::unordered_map<std::string, jclass> classes;

// Detaches a thread that this library attached when the thread ends.
struct AttachedThread {
  bool attached = false;
  ~AttachedThread() {
    if (attached && theVM) theVM->DetachCurrentThread();
  }
};
thread_local AttachedThread attachedThread;

const char* const kHostClasses[] = {HostClass::kActivity, HostClass::kBridge, HostClass::kEngineActivity,
                                    HostClass::kEngineView, HostClass::kVideoAdActivity};

void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
    return;
  }
  // U+1F600 becomes 0xF600 here; its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give
  // 0xDE00.
  cp -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

}  // namespace

void onLoad(JavaVM* vm) {
  // Stored before env() is called, because env() reads it.
  theVM = vm;
  JNIEnv* e = env();
  if (!e) return;
  std::lock_guard lock(classMutex);
  for (const char* path : kHostClasses) {
    jclass local = e->FindClass(path);
    if (!local) {
      // A failed FindClass leaves an exception pending, which would upset the next lookup in this
      // loop.
      e->ExceptionClear();
      LUMEN_WARN("the host has no class %s; its calls will do nothing", path);
      classes[path] = nullptr;
      continue;
    }
    // A local reference ends with the JNI_OnLoad call; the global one stays valid on other
    // threads.
    classes[path] = static_cast<jclass>(e->NewGlobalRef(local));
    e->DeleteLocalRef(local);
  }
}

JavaVM* vm() {
  return theVM;
}

JNIEnv* env() {
  if (!theVM) {
    LUMEN_WARN("no Java virtual machine: the library was not loaded by one");
    return nullptr;
  }
  void* found = nullptr;
  jint status = theVM->GetEnv(&found, JNI_VERSION_1_6);
  if (status == JNI_OK) return static_cast<JNIEnv*>(found);
  if (status != JNI_EDETACHED) {
    LUMEN_WARN("the Java virtual machine gave no environment (status %d)", static_cast<int>(status));
    return nullptr;
  }
  JNIEnv* attached = nullptr;
  JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("quillbrook-engine"), nullptr};
  if (theVM->AttachCurrentThread(reinterpret_cast<void**>(&attached), &args) != JNI_OK || !attached) {
    LUMEN_WARN("could not attach the engine thread to the Java virtual machine");
    return nullptr;
  }
  // Makes the thread-local destructor detach this thread when it ends.
  attachedThread.attached = true;
  return attached;
}

jclass hostClass(JNIEnv* e, const char* classPath) {
  std::lock_guard lock(classMutex);
  auto found = classes.find(classPath);
  if (found == classes.end() || !found->second) return nullptr;
  // The caller gets a reference of its own and may delete it without touching the cached one.
  return static_cast<jclass>(e->NewLocalRef(found->second));
}

bool clearException(JNIEnv* e, const std::string& what) {
  if (!e->ExceptionCheck()) return false;
  // The throwable is fetched before the clear, which would lose it, and the clear comes before the
  // lookups below, which must not run with an exception pending.
  jthrowable thrown = e->ExceptionOccurred();
  e->ExceptionClear();
  // Stays in the log line when toString() fails or gives no text.
  std::string description = "an exception";
  if (thrown) {
    // The exception's own text, for the log.
    jclass throwable = e->FindClass("java/lang/Throwable");
    jmethodID toString = throwable ? e->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
      auto text = static_cast<jstring>(e->CallObjectMethod(thrown, toString));
      // toString() itself may throw; then the exception's class is all the log gets.
      if (!e->ExceptionCheck()) {
        if (auto utf8 = toUtf8(e, text)) description = *utf8;
      }
      e->ExceptionClear();
      if (text) e->DeleteLocalRef(text);
    }
    // Covers a failed lookup of the class or of toString().
    e->ExceptionClear();
    if (throwable) e->DeleteLocalRef(throwable);
    e->DeleteLocalRef(thrown);
  }
  LUMEN_WARN("Java threw while %s: %s", what.c_str(), description.c_str());
  return true;
}

// Converts from UTF-16 units because JNI's own UTF functions use a modified UTF-8, which encodes
// characters above U+FFFF differently.
std::optional<std::string> toUtf8(JNIEnv* e, jstring text) {
  if (!text) return std::nullopt;
  const jsize length = e->GetStringLength(text);
  const jchar* units = e->GetStringChars(text, nullptr);
  if (!units) {
    clearException(e, "reading a Java string");
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<size_t>(length));
  for (jsize i = 0; i < length; ++i) {
    char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step of i
      // skips the second half of the pair.
      lumen::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      lumen::appendUtf8(out, 0xFFFD);
    } else {
      lumen::appendUtf8(out, unit);
    }
  }
  e->ReleaseStringChars(text, units);
  return out;
}

jstring toJava(JNIEnv* e, const std::string& text) {
  std::u16string units;
  for (char32_t cp : lumen::decodeUtf8(text)) appendUtf16(units, cp);
  jstring s = e->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
  if (!s) clearException(e, "making a Java string");
  return s;
}

LocalFrame::LocalFrame(JNIEnv* env, jint capacity) : env_(env), ok_(env->PushLocalFrame(capacity) == 0) {
  if (!ok_) clearException(env, "reserving local references");
}

LocalFrame::~LocalFrame() {
  // Popping after a failed push would release a frame that belongs to the caller.
  if (ok_) env_->PopLocalFrame(nullptr);
}

}  // namespace quillbrook::jni
