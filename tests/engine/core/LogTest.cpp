// The log's standard-error threshold: the window prints warnings and errors only, while every sink
// (the driver's event recorder) still sees each line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Log.h"

namespace {

// Logs one line at each level while a sink collects the text and the test framework captures
// standard error, then compares the two. The threshold is first Warning, then Debug; it filters
// only what is printed, so the sink must end up with all five lines in order.
TEST(LogTest, TheStderrThresholdHidesLesserLinesFromStderrOnly) {
  std::vector<std::string> seen;
  const int sink = lumen::addLogSink([&](lumen::LogLevel, const std::string& text) { seen.push_back(text); });
  lumen::setStderrLogLevel(lumen::LogLevel::Warning);
  testing::internal::CaptureStderr();
  LUMEN_LOG("progress line");
  lumen::logMessage(lumen::LogLevel::Debug, "debug line");
  LUMEN_WARN("warning line");
  LUMEN_ERROR("error line");
  const std::string quiet = testing::internal::GetCapturedStderr();

  lumen::setStderrLogLevel(lumen::LogLevel::Debug);
  testing::internal::CaptureStderr();
  lumen::logMessage(lumen::LogLevel::Debug, "debug again");
  const std::string verbose = testing::internal::GetCapturedStderr();
  // The sink writes into the local `seen`, so it has to go before that vector does.
  lumen::removeLogSink(sink);

  EXPECT_EQ(quiet, "[warning] warning line\n[error] error line\n");
  EXPECT_EQ(verbose, "[debug] debug again\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"progress line", "debug line", "warning line", "error line",
                                            "debug again"}));
}

}  // namespace
