#pragma once
// The host bridge that really calls the Java host: each call looks its static method up by class
// path, name and signature, passes a string argument as a Java string and releases every local
// reference it made. A host without the class or the method, or a method that throws, makes the
// call do nothing but log a line. Installed by JNI_OnLoad; calls come from the engine thread.

#include <optional>
#include <string>
#include <vector>

#include "demoClass.h"

namespace quillbrook::jni {

class JniHostBridge : public HostBridge {
 public:
  void callStatic(const std::string& classPath, const std::string& method, const std::string& signature,
                  const std::optional<std::string>& arg) override;
  void callOnStaticResult(const std::string& classPath, const std::string& getter,
                          const std::string& getterSignature, const std::string& method) override;

  // A static method taking only strings and returning void or an object (ignored).
  static void callStaticWithStrings(const std::string& classPath, const std::string& method,
                                    const std::string& signature, const std::vector<std::string>& args);
};

}  // namespace quillbrook::jni
