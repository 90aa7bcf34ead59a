// Where the link runs the calls that its callers start without waiting
// (the champion pick, the chat send, the relay's port request).
#pragma once

#include <functional>

namespace lol {

using Executor = std::function<void(std::function<void()>)>;

// Runs job in the background; errors that escape it are dropped.
void RunAsync(std::function<void()> job);
// The desktop hands its thread pool here at start; until then every job
// gets a detached thread of its own.
void SetExecutor(Executor executor);

}  // namespace lol
