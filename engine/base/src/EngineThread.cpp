#include "base/EngineThread.h"

#include <deque>
#include <mutex>

namespace lumen {
namespace {
std::mutex queueMutex;
std::deque<std::function<void()>> queue;
}  // namespace

void postToEngineThread(std::function<void()> task) {
  std::lock_guard lock(queueMutex);
  queue.push_back(std::move(task));
}

void runPendingEngineTasks() {
  std::deque<std::function<void()>> ready;
  {
    std::lock_guard lock(queueMutex);
    ready.swap(queue);
  }
  // Tasks posted while these run wait for the next frame.
  for (auto& task : ready) task();
}

size_t pendingEngineTaskCount() {
  std::lock_guard lock(queueMutex);
  return queue.size();
}

}  // namespace lumen
