/*
 * Keeps one process-wide list of events, with a single mutex guarding the list, the switch and the
 * clock. Events leave through take and can be put back through restore.
 */
#include "base/Events.h"

#include <iterator>

namespace lumen {

EventRecorder& EventRecorder::instance() {
  static EventRecorder recorder;
  return recorder;
}

void EventRecorder::setEnabled(bool on) {
  std::lock_guard lock(mutex_);
  enabled_ = on;
}

bool EventRecorder::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void EventRecorder::setClock(std::function<double()> clock) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
}

void EventRecorder::record(const std::string& kind, Json fields) {
  std::lock_guard lock(mutex_);
  if (!enabled_) return;
  Json e = Json::object();
  // The clock runs with the mutex held, so it must not call the recorder: std::mutex is not
  // recursive.
  e.set("t", clock_ ? clock_() : 0.0);
  e.set("kind", kind);
  // Copied last, so a field named "t" or "kind" replaces the value set above.
  for (auto& [k, v] : fields.members()) e.set(k, v);
  events_.push_back(std::move(e));
}

std::vector<Json> EventRecorder::take() {
  std::lock_guard lock(mutex_);
  std::vector<Json> out;
  out.swap(events_);
  return out;
}

void EventRecorder::restore(std::vector<Json> events) {
  std::lock_guard lock(mutex_);
  // Taking 1 and 2, recording 3, then restoring gives 1, 2, 3.
  events.insert(events.end(), std::make_move_iterator(events_.begin()),
                std::make_move_iterator(events_.end()));
  events_.swap(events);
}

std::vector<Json> EventRecorder::peek() const {
  std::lock_guard lock(mutex_);
  return events_;
}

}  // namespace lumen
