#pragma once
// Records what the game asks of the outside world (sound, host calls, HTTP, message boxes, log)
// so the headless driver and the tests can see it. Recording is off until a recorder is installed.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/Json.h"

namespace lumen {

class EventRecorder {
 public:
  static EventRecorder& instance();

  // Starts or stops recording; while off, record() does nothing.
  void setEnabled(bool on);
  bool enabled() const;
  // Source of the "t" field (seconds of game time); the driver installs its virtual clock.
  void setClock(std::function<double()> clock);

  // Records {"t": now, "kind": kind, ...fields}. Safe to call from any thread.
  void record(const std::string& kind, Json fields = Json::object());
  // Returns the events recorded since the last take and forgets them.
  std::vector<Json> take();
  // Puts events that were taken back in front of those recorded since (a reader that could not
  // pass them on loses nothing).
  void restore(std::vector<Json> events);
  // A copy of the events not yet taken.
  std::vector<Json> peek() const;

 private:
  mutable std::mutex mutex_;
  bool enabled_ = false;
  std::function<double()> clock_;
  std::vector<Json> events_;
};

}  // namespace lumen
