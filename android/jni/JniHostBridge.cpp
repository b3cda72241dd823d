/*
 * Carries the game's host calls into Java by reflection-like lookup on each call. callStatic()
 * turns its optional argument into a list of none or one and shares the path of
 * callStaticWithStrings(); callOnStaticResult() first fetches an object from a static getter and
 * then calls a method on it. Both take the thread's environment, open a LocalFrame and leave early
 * on failure, with the frame's destructor releasing what was made so far.
 */
#include "JniHostBridge.h"

#include "JavaVM.h"
#include "base/Log.h"

namespace quillbrook::jni {

namespace {

// What a call returns, from the end of its signature.
bool returnsVoid(const std::string& signature) {
  // "(Ljava/lang/String;)V" is void, "()Ljava/lang/Object;" is not. The length test keeps size() -
  // 2 from wrapping around on a shorter string.
  return signature.size() >= 2 && signature.compare(signature.size() - 2, 2, ")V") == 0;
}

}  // namespace

void JniHostBridge::callStatic(const std::string& classPath, const std::string& method,
                               const std::string& signature, const std::optional<std::string>& arg) {
  std::vector<std::string> args;
  if (arg) args.push_back(*arg);
  callStaticWithStrings(classPath, method, signature, args);
}

void JniHostBridge::callStaticWithStrings(const std::string& classPath, const std::string& method,
                                          const std::string& signature,
                                          const std::vector<std::string>& args) {
  JNIEnv* e = env();
  if (!e) return;
  // Room for one string per argument plus four more references, such as the class and a returned
  // object: two arguments reserve six.
  LocalFrame frame(e, static_cast<jint>(args.size()) + 4);
  if (!frame.ok()) return;
  jclass cls = hostClass(e, classPath.c_str());
  if (!cls) {
    LUMEN_LOG("host call %s skipped: no class %s", method.c_str(), classPath.c_str());
    return;
  }
  // The signature must list as many string parameters as args holds; JNI does not check the values
  // against it.
  jmethodID id = e->GetStaticMethodID(cls, method.c_str(), signature.c_str());
  if (!id) {
    e->ExceptionClear();
    LUMEN_LOG("host call skipped: %s has no static %s %s", classPath.c_str(), method.c_str(),
              signature.c_str());
    return;
  }
  std::vector<jvalue> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    values[i].l = toJava(e, args[i]);
    // toJava() has already cleared and logged the failure, and the frame frees the strings made
    // before it.
    if (!values[i].l) return;
  }
  if (returnsVoid(signature))
    e->CallStaticVoidMethodA(cls, id, values.data());
  else
    e->CallStaticObjectMethodA(cls, id, values.data());
  // An exception left pending here would break the next JNI call on this thread.
  clearException(e, "calling " + classPath + "." + method);
}

void JniHostBridge::callOnStaticResult(const std::string& classPath, const std::string& getter,
                                       const std::string& getterSignature, const std::string& method) {
  JNIEnv* e = env();
  if (!e) return;
  LocalFrame frame(e, 6);
  if (!frame.ok()) return;
  jclass cls = hostClass(e, classPath.c_str());
  if (!cls) {
    LUMEN_LOG("host call %s skipped: no class %s", getter.c_str(), classPath.c_str());
    return;
  }
  jmethodID getterId = e->GetStaticMethodID(cls, getter.c_str(), getterSignature.c_str());
  if (!getterId) {
    e->ExceptionClear();
    LUMEN_LOG("host call skipped: %s has no static %s %s", classPath.c_str(), getter.c_str(),
              getterSignature.c_str());
    return;
  }
  // The getter is called without arguments, so its signature must have an empty parameter list and
  // return an object.
  jobject target = e->CallStaticObjectMethod(cls, getterId);
  // Checked before the result is used, since the lookups below must not run with an exception
  // pending.
  if (clearException(e, "calling " + classPath + "." + getter)) return;
  if (!target) {
    LUMEN_LOG("host call %s skipped: %s.%s returned no object", method.c_str(), classPath.c_str(),
              getter.c_str());
    return;
  }
  jclass targetClass = e->GetObjectClass(target);
  // Looked up on the object's actual class, so inherited methods are found too. The method must
  // take nothing and return void.
  jmethodID id = targetClass ? e->GetMethodID(targetClass, method.c_str(), "()V") : nullptr;
  if (!id) {
    e->ExceptionClear();
    LUMEN_LOG("host call skipped: the object %s returned has no method %s ()V", getter.c_str(),
              method.c_str());
    return;
  }
  e->CallVoidMethod(target, id);
  clearException(e, "calling " + method + " on the object " + getter + " returned");
}

}  // namespace quillbrook::jni
