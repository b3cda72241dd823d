#pragma once
// Hands work from other threads (HTTP completions, host callbacks) to the engine thread.
// The Director runs the queued tasks at the start of every frame, before input and the scheduler.

#include <functional>

namespace lumen {

// Queues a task; safe from any thread.
void postToEngineThread(std::function<void()> task);
// Runs every task queued so far, in order. Called by the Director on the engine thread.
void runPendingEngineTasks();
// Number of tasks waiting (for tests).
size_t pendingEngineTaskCount();

}  // namespace lumen
