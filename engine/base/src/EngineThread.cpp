/*
 * Hands work from other threads to the engine thread. Posted tasks gather in one queue guarded by
 * one mutex, and runPendingEngineTasks() takes the whole queue and runs it in posting order. Host
 * tasks are limited in number and may carry a key, under which a newer task replaces the waiting
 * one.
 */
#include "base/EngineThread.h"

#include <deque>
#include <mutex>
#include <unordered_map>

#include "base/Log.h"

namespace lumen {
namespace {
struct Task {
  std::function<void()> run;
};

std::mutex queueMutex;
std::deque<Task> queue;
// Positions stay right because the queue only grows at its end until a run takes it whole and
// clears this map under the same lock.
std::unordered_map<std::string, size_t> waitingByKey;  // coalesce key -> position in queue
size_t hostTasksWaiting = 0;
size_t refusedSinceLastRun = 0;
}  // namespace

void postToEngineThread(std::function<void()> task) {
  std::lock_guard lock(queueMutex);
  queue.push_back({std::move(task)});
}

bool postHostTask(std::function<void()> task, const std::string& coalesceKey) {
  std::lock_guard lock(queueMutex);
  if (!coalesceKey.empty()) {
    if (auto waiting = waitingByKey.find(coalesceKey); waiting != waitingByKey.end()) {
      // The newer task keeps the older one's place and adds nothing to the count, so it is
      // accepted even at the limit.
      queue[waiting->second].run = std::move(task);
      return true;
    }
  }
  if (hostTasksWaiting >= kHostTaskLimit) {
    // One line for a burst; the count follows when the engine thread catches up.
    if (refusedSinceLastRun++ == 0)
      LUMEN_WARN("%zu host callbacks are already waiting for the engine thread: further ones are refused",
                 hostTasksWaiting);
    return false;
  }
  if (!coalesceKey.empty()) waitingByKey.emplace(coalesceKey, queue.size());
  queue.push_back({std::move(task)});
  ++hostTasksWaiting;
  return true;
}

void runPendingEngineTasks() {
  std::deque<Task> ready;
  size_t refused = 0;
  {
    std::lock_guard lock(queueMutex);
    // Swapping keeps the lock short: the tasks run unlocked and can post again without deadlock.
    ready.swap(queue);
    waitingByKey.clear();
    hostTasksWaiting = 0;
    refused = refusedSinceLastRun;
    refusedSinceLastRun = 0;
  }
  if (refused > 0) LUMEN_WARN("%zu host callbacks were refused while the engine thread was busy", refused);
  // Tasks posted while these run wait for the next frame.
  for (auto& task : ready) task.run();
}

size_t pendingEngineTaskCount() {
  std::lock_guard lock(queueMutex);
  return queue.size();
}

}  // namespace lumen
