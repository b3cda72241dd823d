/*
 * Calls per-frame updates and keyed interval timers for their targets as update advances time.
 * Each entry is shared between the target's state in targets_, used for lookup and pausing, and a
 * flat list, which update walks. Removing an entry takes it out of the state at once but only
 * marks it in the list; compact drops it later, so callbacks may schedule and unschedule freely
 * during a step. A step runs the updates first, then the timers, then compacts.
 */
#include "core/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "action/Action.h"
#include "base/Log.h"

namespace lumen {

namespace {
// Calls one timer may make to catch up within a single step. Only a step that is absurdly long for
// the interval (a clock that jumped) reaches it; the whole intervals beyond are skipped.
constexpr unsigned long long kMaxCatchUpCalls = 100000;
}  // namespace

struct Scheduler::Timer {
  Ref* target = nullptr;
  std::string key;
  Callback fn;
  double interval = 0;
  double delay = 0;
  double elapsed = 0;
  unsigned repeat = 0;
  // Calls made so far, plus those skipped in catching up; compared with repeat to tell when the
  // timer is done.
  unsigned long long timesExecuted = 0;
  // True until the initial delay has passed.
  bool useDelay = false;
  bool forever = false;
  bool removed = false;
  // Set on entries added during a step, so that they first run in the next one.
  bool fresh = false;
};

struct Scheduler::UpdateEntry {
  Ref* target = nullptr;
  Callback fn;
  int priority = 0;
  uint64_t order = 0;
  bool removed = false;
  bool fresh = false;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

// The paused argument counts only for a target not yet known; a known one keeps its present state.
Scheduler::TargetState& Scheduler::stateFor(Ref* target, bool paused) {
  auto [it, inserted] = targets_.try_emplace(target);
  if (inserted) it->second.paused = paused;
  return it->second;
}

// Erasing the state also forgets a pause and invalidates references from stateFor, so this comes
// last in its callers.
void Scheduler::dropIfEmpty(Ref* target) {
  auto it = targets_.find(target);
  if (it != targets_.end() && it->second.timers.empty() && !it->second.update) targets_.erase(it);
}

void Scheduler::scheduleUpdate(Ref* target, int priority, Callback fn, bool paused) {
  TargetState& state = stateFor(target, paused);
  if (state.update) {
    state.update->removed = true;
    dirty_ = true;
  }
  auto entry = std::make_shared<UpdateEntry>();
  entry->target = target;
  entry->fn = std::move(fn);
  entry->priority = priority;
  entry->order = nextOrder_++;
  entry->fresh = updating_;
  state.update = entry;
  // upper_bound places the entry after those of equal priority, so equals run in the order they
  // were scheduled. Entries marked removed still take part, and the list stays sorted.
  auto pos = std::upper_bound(updates_.begin(), updates_.end(), entry,
                              [](const auto& a, const auto& b) { return a->priority < b->priority; });
  updates_.insert(pos, std::move(entry));
}

void Scheduler::unscheduleUpdate(Ref* target) {
  auto it = targets_.find(target);
  if (it == targets_.end() || !it->second.update) return;
  it->second.update->removed = true;
  it->second.update.reset();
  dirty_ = true;
  dropIfEmpty(target);
}

bool Scheduler::isUpdateScheduled(Ref* target) const {
  auto it = targets_.find(target);
  return it != targets_.end() && it->second.update != nullptr;
}

// The first call is not counted in repeat: repeat 2 makes three calls. An interval of zero or less
// means one call per step, and a delay of zero or less means none.
void Scheduler::schedule(Ref* target, const std::string& key, Callback fn, float interval, unsigned repeat,
                         float delay, bool paused) {
  TargetState& state = stateFor(target, paused);
  // One timer per key and target: the old one goes, the new one starts from nothing.
  for (auto it = state.timers.begin(); it != state.timers.end(); ++it) {
    if ((*it)->key == key) {
      (*it)->removed = true;
      // The flat list still holds the old timer, so its callback is not destroyed here, even if it
      // is the one now running.
      state.timers.erase(it);
      dirty_ = true;
      break;
    }
  }
  auto timer = std::make_shared<Timer>();
  timer->target = target;
  timer->key = key;
  timer->fn = std::move(fn);
  timer->interval = interval > 0 ? interval : 0;
  timer->delay = delay > 0 ? delay : 0;
  timer->useDelay = delay > 0;
  timer->repeat = repeat;
  timer->forever = repeat == kRepeatForever;
  timer->fresh = updating_;
  state.timers.push_back(timer);
  timers_.push_back(std::move(timer));
}

void Scheduler::unschedule(Ref* target, const std::string& key) {
  auto it = targets_.find(target);
  if (it == targets_.end()) return;
  auto& timers = it->second.timers;
  for (auto t = timers.begin(); t != timers.end(); ++t) {
    if ((*t)->key == key) {
      (*t)->removed = true;
      timers.erase(t);
      dirty_ = true;
      break;
    }
  }
  dropIfEmpty(target);
}

bool Scheduler::isScheduled(Ref* target, const std::string& key) const {
  auto it = targets_.find(target);
  if (it == targets_.end()) return false;
  const auto& timers = it->second.timers;
  return std::any_of(timers.begin(), timers.end(), [&](const auto& t) { return t->key == key; });
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
  auto it = targets_.find(target);
  if (it == targets_.end()) return;
  for (auto& t : it->second.timers) t->removed = true;
  if (it->second.update) it->second.update->removed = true;
  targets_.erase(it);
  dirty_ = true;
}

void Scheduler::unscheduleAll() {
  for (auto& t : timers_) t->removed = true;
  for (auto& u : updates_) u->removed = true;
  targets_.clear();
  dirty_ = true;
  if (!updating_) compact();
}

// Has no effect on a target with nothing scheduled, as pauses are kept in its state.
void Scheduler::pauseTarget(Ref* target) {
  auto it = targets_.find(target);
  if (it != targets_.end()) it->second.paused = true;
}

void Scheduler::resumeTarget(Ref* target) {
  auto it = targets_.find(target);
  if (it != targets_.end()) it->second.paused = false;
}

bool Scheduler::isTargetPaused(Ref* target) const {
  auto it = targets_.find(target);
  return it != targets_.end() && it->second.paused;
}

// Counts through the target states, which leaves out per-frame updates and timers that are only
// waiting for compact.
size_t Scheduler::timerCount() const {
  size_t n = 0;
  for (const auto& [target, state] : targets_) n += state.timers.size();
  return n;
}

void Scheduler::compact() {
  if (!dirty_) return;
  // Dropping a callback may release a node whose destructor unschedules here: let the callbacks go
  // only after the lists are consistent again.
  std::vector<std::shared_ptr<Timer>> timers;
  std::vector<std::shared_ptr<UpdateEntry>> updates;
  for (auto& t : timers_) (t->removed ? timers : keptTimers_).push_back(std::move(t));
  for (auto& u : updates_) (u->removed ? updates : keptUpdates_).push_back(std::move(u));
  // Both lists keep their order, which updates_ needs for its priorities. The kept vectors take
  // the emptied pointers and, once cleared, their storage serves the next compact.
  timers_.swap(keptTimers_);
  updates_.swap(keptUpdates_);
  keptTimers_.clear();
  keptUpdates_.clear();
  dirty_ = false;
}

bool Scheduler::runTimer(Timer& timer, float dt) {
  // Returns false once the timer is finished or was removed.
  auto call = [&](double arg) {
    // Keeps the target alive until its callback returns, even if the callback gives up the last
    // other reference.
    RefPtr<Ref> hold(timer.target);
    Callback fn = timer.fn;  // the timer may be replaced while its function runs
    fn(static_cast<float>(arg));
    ++timer.timesExecuted;
  };
  auto exhausted = [&] { return !timer.forever && timer.timesExecuted > timer.repeat; };
  auto stillRunning = [&] {
    if (timer.removed) return false;
    auto it = targets_.find(timer.target);
    return it != targets_.end() && !it->second.paused;
  };

  timer.elapsed += dt;
  if (timer.useDelay) {
    // The tolerance lets a sum that rounding left just short still fire in this step; the clamp
    // below then stops elapsed from going negative.
    if (timer.elapsed < timer.delay - kTimeEpsilon) return true;
    timer.elapsed = std::max(0.0, timer.elapsed - timer.delay);
    timer.useDelay = false;
    call(timer.delay);
    if (timer.removed) return false;
    if (exhausted()) return false;
    // With no interval the next call is in the next frame.
    if (timer.interval <= 0) {
      timer.elapsed = 0;
      return true;
    }
  }
  if (timer.interval <= 0) {
    double arg = timer.elapsed;
    timer.elapsed = 0;
    call(arg);
    return !timer.removed && !exhausted();
  }
  unsigned long long calls = 0;
  while (timer.elapsed >= timer.interval - kTimeEpsilon) {
    if (++calls > kMaxCatchUpCalls) {
      // Skip the remaining whole intervals, keeping the phase; a bounded timer that would have
      // finished within them is finished.
      double skipped = std::floor(timer.elapsed / timer.interval);
      timer.elapsed = std::max(0.0, timer.elapsed - skipped * timer.interval);
      LUMEN_WARN("Scheduler: a step of many intervals skips %.0f calls of \"%s\"", skipped,
                 timer.key.c_str());
      // With repeat 150000 and 100000 calls made, 50001 remain, so 60000 skipped intervals finish
      // the timer. The 1ULL widens the sum so that a large repeat cannot wrap.
      if (!timer.forever && skipped >= static_cast<double>(timer.repeat + 1ULL - timer.timesExecuted))
        return false;
      // The cap keeps the conversion within the integer's range.
      timer.timesExecuted += static_cast<unsigned long long>(std::min(skipped, 1e18));
      return true;
    }
    timer.elapsed = std::max(0.0, timer.elapsed - timer.interval);
    call(timer.interval);
    if (!stillRunning()) return !timer.removed;
    if (exhausted()) return false;
  }
  return true;
}

void Scheduler::update(float dt) {
  // The negated test also catches NaN. Callbacks still run, with a step of 0.
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
  updating_ = true;

  // Per-frame updates, in priority order. Entries added during this pass have `fresh` set.
  std::vector<std::shared_ptr<UpdateEntry>> updates = updates_;
  for (const auto& u : updates) {
    if (u->removed || u->fresh) continue;
    auto it = targets_.find(u->target);
    if (it == targets_.end() || it->second.paused) continue;
    RefPtr<Ref> hold(u->target);
    Callback fn = u->fn;
    fn(dt);
  }

  std::vector<std::shared_ptr<Timer>> timers = timers_;
  for (const auto& t : timers) {
    // This snapshot is taken after the updates ran and may hold timers they added; fresh keeps
    // those for the next step.
    if (t->removed || t->fresh) continue;
    auto it = targets_.find(t->target);
    if (it == targets_.end() || it->second.paused) continue;
    // Unscheduling goes by key, so a timer already marked removed must be skipped: its callback
    // may have scheduled a new timer under the same key, which would be lost.
    if (!runTimer(*t, dt) && !t->removed) unschedule(t->target, t->key);
  }

  updating_ = false;
  for (const auto& u : updates_) u->fresh = false;
  for (const auto& t : timers_) t->fresh = false;
  compact();
}

}  // namespace lumen
