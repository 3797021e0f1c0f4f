#include "app/update_task.hpp"

#include "app/exit_cleanup.hpp"
#include "app/startup.hpp"
#include "app/update_progress_event.hpp"
#include "platform/executable.hpp"
#include "runtime/worker_pool.hpp"
#include "update/task_output.hpp"
#include "update/update_task.hpp"

#include <cstdio>

namespace launcher::app {

void updateSetupHook(const AppHandle& handle) {
    const LauncherConfig& config = *handle.context->config;
    update::UpdateTaskInputs inputs{config.plugins.at("updater"),
                                    update::runningApplication(config.productName, config.version,
                                                               handle.arguments, platform::executablePath(),
                                                               runExitCleanUp)};
    update::UpdateTaskServices services{sharedHttpClient(),
                                        runtime::WorkerPool::shared(),
                                        update::systemInstallServices(),
                                        [](std::string_view line) { update::writeLine(stdout, line); },
                                        [](std::string_view line) { update::writeLine(stderr, line); },
                                        showUpdateProgress};
    update::spawnUpdateTask(std::move(inputs), std::move(services));
}

} // namespace launcher::app
