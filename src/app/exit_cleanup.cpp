#include "app/exit_cleanup.hpp"

#include "runtime/program_log.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

namespace launcher::app {

namespace {

struct CleanUp {
    std::mutex mutex;
    std::vector<std::function<void()>> steps;
};

CleanUp& cleanUp() {
    // Never destroyed: the clean-up may run on a worker while the main thread is leaving main().
    static auto* state = new CleanUp();
    return *state;
}

} // namespace

void atExitCleanUp(std::function<void()> step) {
    const std::scoped_lock lock(cleanUp().mutex);
    cleanUp().steps.push_back(std::move(step));
}

void runExitCleanUp() {
    std::vector<std::function<void()>> steps;
    {
        const std::scoped_lock lock(cleanUp().mutex);
        steps.swap(cleanUp().steps);
    }
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        (*step)();
    }
    (void)std::fflush(stdout);
    (void)std::fflush(stderr);
    runtime::drainProgramLog(std::chrono::milliseconds(250));
}

} // namespace launcher::app
