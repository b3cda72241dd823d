/*
 * Sends log messages to stderr and to registered callbacks. The formatting and assertion paths
 * both end in logMessage, which reads the shared settings under one mutex and then does its output
 * with the mutex released. Escaping is separate: callers apply escapeForLog to text before logging
 * it.
 */
#include "base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "Escape.h"

namespace lumen {
namespace {

struct LogState {
  std::mutex mutex;
  std::map<int, LogSink> sinks;
  int nextId = 1;
  bool toStderr = true;
  LogLevel stderrLeast = LogLevel::Debug;
};

// Never destroyed: objects torn down at exit (the store finishing its last write) may still log.
LogState& state() {
  static LogState* s = new LogState;
  return *s;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

}  // namespace

int addLogSink(LogSink sink) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  // Ids count up from 1 and are not reused after removal, so the map's key order is also
  // registration order, and sinks run in that order.
  s.sinks[id] = std::move(sink);
  return id;
}

void removeLogSink(int id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
}

void setStderrLogging(bool on) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.toStderr = on;
}

void setStderrLogLevel(LogLevel least) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.stderrLeast = least;
}

void logMessage(LogLevel level, const std::string& text) {
  auto& s = state();
  std::vector<LogSink> sinks;
  bool toStderr;
  {
    std::lock_guard lock(s.mutex);
    toStderr = s.toStderr && level >= s.stderrLeast;
    // The copies let a sink add or remove sinks without deadlock or a broken iteration. A sink
    // removed after this point still receives the current message.
    for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
  }
  if (toStderr) {
    // Only the stderr copy loses its trailing newlines; sinks get the text as passed, whatever the
    // stderr settings.
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
  }
  // Sinks run outside the lock so they may log themselves.
  for (auto& sink : sinks) sink(level, text);
}

void logf(LogLevel level, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  // The count leaves out the terminating NUL, so 1023 characters still fit and 1024 take the heap
  // path.
  if (static_cast<size_t>(n) < sizeof buffer) {
    logMessage(level, buffer);
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The first vsnprintf used up the argument list, so it must be started again.
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  logMessage(level, big);
}

std::string escapeForLog(std::string_view text, size_t limit) {
  std::string out;
  const std::string_view shown = text.substr(0, limit);
  out.reserve(shown.size() + 32);
  appendEscaped(out, shown, EscapeStyle::LogLine);
  // The limit counts input bytes before escaping: 300 bytes with a limit of 200 end in "... (100
  // more bytes)".
  if (text.size() > shown.size())
    out += "... (" + std::to_string(text.size() - shown.size()) + " more bytes)";
  return out;
}

void assertFailed(const char* message, const char* file, const char* function, int line) {
  const char* unit = file;
  for (const char* p = file; *p; ++p)
    if (*p == '/') unit = p + 1;
  logf(LogLevel::Error, "Assert failed: %s (%s, %s, line %d)", message, unit, function, line);
}

}  // namespace lumen
