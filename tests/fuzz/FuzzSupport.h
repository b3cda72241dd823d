#pragma once
// Shared pieces of the fuzz targets: a scratch folder for readers that take file names, a quiet
// log that still turns an engine assertion into a crash the fuzzer reports, a renderer that draws
// nowhere, and a frame loop on the engine's director.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Log.h"
#include "core/Director.h"
#include "data/FileUtils.h"
#include "render/RecordingRenderer.h"
#include "scene/Scene.h"

namespace qbfuzz {

// Writes `size` bytes to `name` in the scratch folder and returns the file's full path.
inline std::string writeScratch(const std::string& name, const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    std::string base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/qb_fuzz_XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    static std::string removeAtExit;
    removeAtExit = pattern;
    atexit([] { std::filesystem::remove_all(removeAtExit); });
    return pattern;
  }();
  std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// Silences the log; a failed engine assertion aborts so the fuzzer keeps the input.
inline void quietLog() {
  lumen::setStderrLogging(false);
  lumen::addLogSink([](lumen::LogLevel, const std::string& text) {
    if (text.find("Assert failed") != std::string::npos) {
      fprintf(stderr, "%s\n", text.c_str());
      abort();
    }
  });
}

// Content folder for pictures the files under test name: $QB_CONTENT_DIR when set.
inline void searchContent() {
  std::vector<std::string> paths;
  if (const char* content = getenv("QB_CONTENT_DIR")) paths.push_back(content);
  lumen::FileUtils::instance().setSearchPaths(paths);
}

// Runs `node` in a fresh scene for `frames` frames of 1/60 s with drawing on, then clears the
// director so the next input starts alike.
inline void runNode(lumen::Node* node, int frames) {
  static lumen::RecordingRenderer renderer;
  lumen::Director& director = lumen::Director::getInstance();
  director.setRenderer(&renderer);
  lumen::RefPtr<lumen::Scene> scene = lumen::Scene::create();
  scene->addChild(node);
  director.runWithScene(scene.get());
  for (int i = 0; i < frames; ++i) director.stepFrame(1.0f / 60);
  director.reset();
  renderer.clear();
}

}  // namespace qbfuzz
