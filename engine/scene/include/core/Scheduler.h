#pragma once
// Per-frame updates (with priorities) and timed selectors (interval, repeat count, first delay).
//
// A timed selector fires every `interval` seconds, `repeat + 1` times, first after `delay` (or after
// `interval` when there is no delay). Left-over time carries over, so sixty steps of 1/60 s make
// exactly one second. Interval 0 fires once per frame. Scheduling a key that a target already has
// replaces that timer and starts its delay afresh. A single step covering more than 100000
// intervals of one timer (a clock that jumped) makes that many calls and skips the rest, logged.
//
// Work scheduled while the scheduler is updating first runs in the next frame. A paused target keeps
// its timers and update but they do not run; new work scheduled on a paused target waits as well.
// Targets are not retained while scheduled, only during each call; a target must unschedule itself
// before it is destroyed (Node does that in its destructor).

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"

namespace lumen {

constexpr unsigned kRepeatForever = UINT_MAX;
// Priority of the engine's own per-frame work (the action manager): before every node.
constexpr int kPrioritySystem = INT_MIN;

class Scheduler {
 public:
  using Callback = std::function<void(float)>;

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Per-frame update: lower priorities run first, equal priorities in the order scheduled.
  // Scheduling again for the same target replaces the callback and priority.
  void scheduleUpdate(Ref* target, int priority, Callback fn, bool paused);
  void unscheduleUpdate(Ref* target);
  bool isUpdateScheduled(Ref* target) const;

  void schedule(Ref* target, const std::string& key, Callback fn, float interval, unsigned repeat,
                float delay, bool paused);
  void unschedule(Ref* target, const std::string& key);
  bool isScheduled(Ref* target, const std::string& key) const;
  // Timers and the per-frame update of one target.
  void unscheduleAllForTarget(Ref* target);
  void unscheduleAll();

  void pauseTarget(Ref* target);
  void resumeTarget(Ref* target);
  bool isTargetPaused(Ref* target) const;

  // Runs the per-frame updates, then the timers.
  void update(float dt);

  // Number of live timers (for tests and the benchmark).
  size_t timerCount() const;

 private:
  struct Timer;
  struct UpdateEntry;
  struct TargetState {
    bool paused = false;
    std::vector<std::shared_ptr<Timer>> timers;
    std::shared_ptr<UpdateEntry> update;
  };

  TargetState& stateFor(Ref* target, bool paused);
  void dropIfEmpty(Ref* target);
  void compact();
  bool runTimer(Timer& timer, float dt);

  std::unordered_map<Ref*, TargetState> targets_;
  std::vector<std::shared_ptr<UpdateEntry>> updates_;  // sorted by priority, then order
  std::vector<std::shared_ptr<Timer>> timers_;         // in scheduling order
  std::vector<std::shared_ptr<Timer>> keptTimers_;     // scratch space of compact()
  std::vector<std::shared_ptr<UpdateEntry>> keptUpdates_;
  uint64_t nextOrder_ = 0;
  bool updating_ = false;
  bool dirty_ = false;
};

}  // namespace lumen
