#pragma once
// Debug log with pluggable sinks, and the engine's non-fatal assertion.

#include <functional>
#include <string>
#include <string_view>

namespace lumen {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, const std::string&)>;

// Adds a sink and returns its id; the default sink writes to standard error.
int addLogSink(LogSink sink);
void removeLogSink(int id);
// Turns the standard-error sink on or off (tests keep it on, the driver keeps it on).
void setStderrLogging(bool on);
// The least level the standard-error sink prints (default Debug: everything). Other sinks see
// every line.
void setStderrLogLevel(LogLevel least);

void logMessage(LogLevel level, const std::string& text);
// printf-style formatting into the log at the given level.
void logf(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Text from outside (a server's answer, a file) made safe for one log line: printable ASCII stays,
// a backslash becomes "\\", line ends, tabs, escape sequences and every other byte become "\n",
// "\r", "\t" or "\xHH"; beyond `limit` bytes of the input the rest is cut and counted.
std::string escapeForLog(std::string_view text, size_t limit = 256);

// Logs "Assert failed: <message>" with the source unit, function and line, then continues.
void assertFailed(const char* message, const char* file, const char* function, int line);

}  // namespace lumen

#define LUMEN_LOG(...) ::lumen::logf(::lumen::LogLevel::Info, __VA_ARGS__)
#define LUMEN_WARN(...) ::lumen::logf(::lumen::LogLevel::Warning, __VA_ARGS__)
#define LUMEN_ERROR(...) ::lumen::logf(::lumen::LogLevel::Error, __VA_ARGS__)
#define LUMEN_ASSERT(cond, message)                                              \
  do {                                                                           \
    if (!(cond)) ::lumen::assertFailed((message), __FILE__, __func__, __LINE__); \
  } while (0)
