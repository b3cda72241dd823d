#pragma once
// The host the desktop build plays: every call is recorded like the recording bridge does, and the
// main screen's Back ("getInstance" on the activity, where the phone's host decides how to leave)
// asks the player whether to quit and closes the game on yes.
//
// The window code installs it with the two platform hooks:
//   HostBridge::setInstance(std::make_unique<DesktopHostBridge>(askYesNo, closeWindow));

#include <functional>
#include <string>

#include "demoClass.h"

class DesktopHostBridge : public RecordingHostBridge {
 public:
  static constexpr const char* kQuitQuestion = "Quit Quillbrook?";

  // True when the player answers yes to a question.
  using Confirm = std::function<bool(const std::string& question)>;
  // Ends the game loop.
  using Quit = std::function<void()>;

  DesktopHostBridge(Confirm confirm, Quit quit) : confirm_(std::move(confirm)), quit_(std::move(quit)) {}

  void callStatic(const std::string& classPath, const std::string& method, const std::string& signature,
                  const std::optional<std::string>& arg) override;

 private:
  Confirm confirm_;
  Quit quit_;
};
