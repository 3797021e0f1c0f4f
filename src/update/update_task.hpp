// The background update task: one check per start, then the download with progress lines, the
// verification and the hand-over to the installer. Its errors end the task alone.
#pragma once

#include "net/http_client.hpp"
#include "runtime/worker_pool.hpp"
#include "update/self_updater.hpp"
#include "update/update_installation.hpp"
#include "update/update_progress.hpp"
#include "update/updater_error.hpp"

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace launcher::update {

struct UpdateTaskInputs {
    nlohmann::json settings; // the `UpdaterConfig` object
    ApplicationIdentity application;
};

enum class LineWeight : std::uint8_t { Milestone, Step };

struct UpdateTaskServices {
    net::HttpClient& http;
    runtime::WorkerPool& pool;
    InstallServices install;
    // Standard output. A line of `LineWeight::Step` is one of a download's many progress lines
    // between its milestones (ProgressMilestones), which a log leaves out.
    std::function<void(std::string_view, LineWeight)> printLine;
    std::function<void(std::string_view)> reportFailure; // standard error: failures and notices
    // The window's view of the download (may be empty): the start, progress at most once per whole
    // percent (or per ProgressThrottle interval), "installing" just before the installation, and
    // "failed" when the download or installation fails. From the task's threads, in that order.
    std::function<void(const UpdateProgress&)> showProgress = {};
    // Adds a step to the application's exit clean-up (may be empty): a download still under way
    // when the application ends is removed there.
    std::function<void(std::function<void()>)> atExit = {};
};

// The place in the task where an error was taken as fatal, and the error.
struct TaskFailure {
    std::string_view place; // "build", "check", "download" or "install"
    UpdaterError error;
};

// "update task failed at check: Http(\"...\")"
std::string failureReport(const TaskFailure& failure);

using TaskEnded = std::function<void(std::expected<void, TaskFailure>)>;

// The task body, from the calling thread on: it never waits for the network. `ended` is called
// once, unless the hand-over ends the process. Progress lines go to `printLine`, on the HTTP
// client's I/O thread, one after the other in piece order.
void runUpdateTask(UpdateTaskInputs inputs, UpdateTaskServices services, TaskEnded ended);

// Spawns the task on `services.pool` and returns at once. An error is reported once through
// `reportFailure`; nothing else of the program learns of it. `afterEnd` (for tests) runs last.
void spawnUpdateTask(UpdateTaskInputs inputs, UpdateTaskServices services,
                     std::function<void()> afterEnd = {});

} // namespace launcher::update
