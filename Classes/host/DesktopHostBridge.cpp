#include "DesktopHostBridge.h"

#include "base/Log.h"
#include "data/UserDefault.h"

void DesktopHostBridge::callStatic(const std::string& classPath, const std::string& method,
                                   const std::string& signature, const std::optional<std::string>& arg) {
  RecordingHostBridge::callStatic(classPath, method, signature, arg);
  if (method != "getInstance" || classPath != HostClass::kActivity) return;
  if (!confirm_ || !confirm_(kQuitQuestion)) return;
  LUMEN_LOG("the player chose to quit");
  // Progress is flushed with every change; this makes sure those writes are done before leaving.
  lumen::UserDefault::instance().flushNow();
  if (quit_) quit_();
}
