// Hands work to the thread that runs the window event loop.
#pragma once

#include <functional>

namespace launcher::runtime {

// Queues `work` to run on the main thread's event loop, after the current event has been handled.
// Safe to call from any thread, including the main thread itself.
void postToMainThread(std::function<void()> work);

} // namespace launcher::runtime
