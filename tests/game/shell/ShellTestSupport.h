#pragma once
// Common set-up of the shell tests: fixture content in front of the search paths, a fresh store in
// a temporary folder, the globals and loaded files back at their start values, and captured log lines.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Globals.h"
#include "OrlMultiLanguageString.h"
#include "audio/AudioEngine.h"
#include "base/EngineThread.h"
#include "base/Events.h"
#include "base/Log.h"
#include "base/Ref.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "data/PropertyList.h"
#include "data/UserDefault.h"
#include "demoClass.h"
#include "gameConfig.h"
#include "platform/Platform.h"

inline std::string fixtureDir() {
  return std::string(QB_SOURCE_DIR) + "/tests/fixtures/shell";
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qb_shell_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tempDir_ = pattern;
    lumen::FileUtils::instance().setSearchPaths({fixtureDir()});
    lumen::UserDefault::instance().setStorePath(storePath());
    lumen::Platform::setLanguageOverride("en");
    lumen::AudioEngine::setInstance(nullptr);
    resetGlobals();
    gameConfig::Unload();
    ResetMultiLanguageStrings();
    lumen::EventRecorder::instance().setEnabled(true);
    lumen::EventRecorder::instance().take();
    sink_ = lumen::addLogSink([this](lumen::LogLevel, const std::string& text) {
      std::lock_guard<std::mutex> lock(logMutex_);
      logs_.push_back(text);
    });
  }

  void TearDown() override {
    lumen::removeLogSink(sink_);
    shutdownApplication();
    lumen::Director::getInstance().reset();
    lumen::runPendingEngineTasks();
    lumen::EventRecorder::instance().take();
    lumen::EventRecorder::instance().setEnabled(false);
    lumen::UserDefault::instance().purge();
    lumen::Platform::setLanguageOverride("");
    gameConfig::Unload();
    ResetMultiLanguageStrings();
    std::filesystem::remove_all(tempDir_);
  }

  std::string storePath() const { return tempDir_ + "/store.plist"; }
  // The store as the disk holds it once the writes asked for so far are done.
  std::optional<lumen::PlistValue> storeOnDisk() const {
    lumen::UserDefault::instance().waitForWrites();
    return lumen::PlistValue::fromFile(storePath());
  }

  // Number of captured log lines that contain `text`.
  int logCount(const std::string& text) {
    std::lock_guard<std::mutex> lock(logMutex_);
    return static_cast<int>(std::count_if(logs_.begin(), logs_.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    }));
  }
  bool logged(const std::string& text) { return logCount(text) > 0; }

  // Recorded events of one kind, in order; forgets every event recorded so far.
  std::vector<lumen::Json> takeEvents(const std::string& kind) {
    std::vector<lumen::Json> out;
    for (lumen::Json& event : lumen::EventRecorder::instance().take()) {
      if (event["kind"].asString() == kind) out.push_back(std::move(event));
    }
    return out;
  }

  static lumen::RecordingAudioEngine& audio() {
    return dynamic_cast<lumen::RecordingAudioEngine&>(lumen::AudioEngine::instance());
  }

  std::string tempDir_;

 private:
  int sink_ = 0;
  std::mutex logMutex_;
  std::vector<std::string> logs_;
};
