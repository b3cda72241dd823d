#pragma once
// Hands work from other threads (HTTP completions, host callbacks) to the engine thread.
// The Director runs the queued tasks at the start of every frame, before input and the scheduler.

#include <cstddef>
#include <functional>
#include <string>

namespace lumen {

// Host tasks that may wait at once; beyond this postHostTask refuses.
inline constexpr size_t kHostTaskLimit = 4096;

// Queues a task of the engine's own (an HTTP completion); safe from any thread. These are never
// dropped, coalesced or reordered.
void postToEngineThread(std::function<void()> task);
// Queues a task that the host asked for (one of its callbacks); safe from any thread. A task with
// a non-empty `coalesceKey` replaces a waiting task of the same key in its place (the last value
// wins) rather than queueing another. Once kHostTaskLimit host tasks wait, further ones are refused:
// false, with a log line for the burst. Accepted tasks run in the order they were posted, among
// the engine's own.
bool postHostTask(std::function<void()> task, const std::string& coalesceKey = {});
// Runs every task queued so far, in order. Called by the Director on the engine thread.
void runPendingEngineTasks();
// Number of tasks waiting (for tests).
size_t pendingEngineTaskCount();

}  // namespace lumen
