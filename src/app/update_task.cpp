#include "app/update_task.hpp"

#include "app/exit_cleanup.hpp"
#include "app/startup.hpp"
#include "app/update_progress_event.hpp"
#include "platform/process.hpp"
#include "platform/standard_streams.hpp"
#include "runtime/line_writer_thread.hpp"
#include "runtime/worker_pool.hpp"
#include "update/leftovers.hpp"
#include "update/update_task.hpp"

#include <chrono>

namespace launcher::app {

namespace {

// Progress lines are written by a thread of their own: standard output may be a pipe nobody reads,
// and a write blocked on it must never hold up the download or the page's fetches on the network
// thread. What does not fit the pipe's worth of queue is dropped.
runtime::LineWriterThread& progressLines() {
    static auto* const writer = new runtime::LineWriterThread(
        [](std::string_view line) { platform::writeStandardOutputLine(line); }, 64 * 1024);
    return *writer;
}

} // namespace

void updateSetupHook(const AppHandle& handle) {
    // The window is up: this version works, and the old one that started it may end.
    if (const auto executable = platform::executablePath()) {
        update::releasePreviousVersion(*executable);
    }
    // The last lines ("download finished") go out before the hand-over ends the process, unless
    // nobody reads them.
    atExitCleanUp([] { progressLines().drain(std::chrono::seconds(2)); });
    const LauncherConfig& config = *handle.context->config;
    update::UpdateTaskInputs inputs{config.plugins.at("updater"),
                                    update::runningApplication(config.productName, config.version,
                                                               handle.arguments, platform::executablePath(),
                                                               runExitCleanUp)};
    update::UpdateTaskServices services{sharedHttpClient(),
                                        runtime::WorkerPool::shared(),
                                        update::systemInstallServices(),
                                        [](std::string_view line, update::LineWeight weight) {
                                            if (weight == update::LineWeight::Milestone) {
                                                platform::copyOutputLine(platform::OutputStream::Output,
                                                                         line);
                                            }
                                            progressLines().post(std::string(line));
                                        },
                                        [](std::string_view line) {
                                            // A check or download cut short by the application's end is not a
                                            // failure to report.
                                            if (!applicationEnding()) {
                                                platform::writeStandardErrorLine(line);
                                            }
                                        },
                                        showUpdateProgress,
                                        atExitCleanUp};
    update::spawnUpdateTask(std::move(inputs), std::move(services));
}

} // namespace launcher::app
