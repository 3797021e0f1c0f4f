/*
 * Turns an update report into JSON text and posts it to the main thread, which sends it on as a
 * page event. For the installing phase the caller also waits, for a limited time, on a promise
 * that the posted task fulfils.
 */
#include "app/update_progress_event.hpp"

#include "runtime/main_thread.hpp"
#include "shell/shell.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>

namespace launcher::app {

namespace {

std::string_view phaseName(update::UpdatePhase phase) {
    switch (phase) {
    case update::UpdatePhase::Downloading:
        return "downloading";
    case update::UpdatePhase::Installing:
        return "installing";
    case update::UpdatePhase::Failed:
        return "failed";
    }
    // Reached only by a value outside the enumerators, which the page then sees as a failure.
    return "failed";
}

// Long enough for a main thread busy with one page call; short enough that a stuck one does not
// hold back the installation noticeably.
constexpr std::chrono::seconds deliveryWait{1};

} // namespace

std::string updateProgressDetail(const update::UpdateProgress& progress) {
    nlohmann::json detail = {{"phase", phaseName(progress.phase)}, {"received", progress.received}};
    detail["total"] = progress.total ? nlohmann::json(*progress.total) : nlohmann::json(nullptr);
    return detail.dump();
}

void showUpdateProgress(const update::UpdateProgress& progress) {
    // The promise is shared with the posted task, because the wait can time out and this function
    // return before the task runs.
    auto passedOn = std::make_shared<std::promise<void>>();
    std::future<void> delivered = passedOn->get_future();
    runtime::postToMainThread([detail = updateProgressDetail(progress), passedOn] {
        shell::sendPageEvent("main", updateProgressEvent, detail);
        passedOn->set_value();
    });
    if (progress.phase == update::UpdatePhase::Installing) {
        delivered.wait_for(deliveryWait);
    }
}

} // namespace launcher::app
