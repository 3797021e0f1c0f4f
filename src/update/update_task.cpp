#include "update/update_task.hpp"

#include "update/download_stage.hpp"
#include "update/file_removal.hpp"
#include "update/leftovers.hpp"
#include "update/package_download.hpp"
#include "update/progress_throttle.hpp"
#include "update/transfer_rules.hpp"
#include "update/update_check.hpp"
#include "update/updater_settings.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace launcher::update {

namespace {

// What the steps of one run share: the services, the running total of package bytes and the
// throttle of the window's reports and the log's milestones, which only the chunk callback touches, one
// piece after the other.
struct TaskState {
    UpdateTaskServices services;
    TaskEnded ended;
    std::uint64_t downloaded = 0;
    ProgressThrottle throttle{};
    ProgressMilestones milestones{};

    void show(const UpdateProgress& progress) const {
        if (services.showProgress) {
            services.showProgress(progress);
        }
    }

    void failAt(std::string_view place, UpdaterError error) {
        ended(std::unexpected(TaskFailure{place, std::move(error)}));
    }

    // After the download has begun, the window learns of the failure too.
    void failDownloadAt(std::string_view place, UpdaterError error) {
        show({UpdatePhase::Failed, downloaded, std::nullopt});
        failAt(place, std::move(error));
    }
};

// The longest an installation lasts: the new version's start, and the replacement before it.
std::chrono::milliseconds installationBound(const InstallServices& services) {
    return services.startGrace + std::chrono::seconds(15);
}

// The download's completion, on a worker: preparing the installer and the hand-over happen here.
void downloaded(TaskState& state, const AvailableUpdate& update, DownloadStage& stage,
                std::expected<DownloadedPackage, UpdaterError> package) {
    if (package && !stage.beginInstalling()) {
        // The application ended first: nothing is installed, nothing stays.
        discardFile(package->file);
        package = std::unexpected(UpdaterError{UpdaterErrorKind::Io, "the download was abandoned"});
    }
    if (!package) {
        stage.failed();
        state.failDownloadAt("download", std::move(package.error()));
        return;
    }
    state.show({UpdatePhase::Installing, state.downloaded, package->size});
    auto installed = installUpdate(*package, update, state.services.install);
    stage.installed(installed);
    if (!installed) {
        state.failDownloadAt("install", std::move(installed.error()));
        return;
    }
    state.ended({});
}

void download(const std::shared_ptr<TaskState>& state, std::shared_ptr<const AvailableUpdate> update) {
    state->downloaded = 0;
    state->show({UpdatePhase::Downloading, 0, std::nullopt}); // the size comes with the first piece
    auto made = updateFolder(*update, state->services.install);
    if (!made) {
        state->failDownloadAt("download", std::move(made.error()));
        return;
    }
    DownloadProgress progress{
        [state](std::uint64_t length, std::optional<std::uint64_t> total) {
            state->downloaded += length;
            const bool milestone = state->milestones.admit(state->downloaded, total);
            state->services.printLine(progressLine(state->downloaded, total),
                                      milestone ? LineWeight::Milestone : LineWeight::Step);
            if (state->throttle.admit(state->downloaded, total, ProgressThrottle::Clock::now())) {
                state->show({UpdatePhase::Downloading, state->downloaded, total});
            }
        },
        [state] { state->services.printLine("download finished", LineWeight::Milestone); }};
    const AvailableUpdate& offer = *update; // read before `update` moves into the callback
    const std::filesystem::path folder = (*made)->path;
    auto stage = std::make_shared<DownloadStage>(std::move(*made));
    // Added before the download starts, so that an exit from its first byte on removes what it wrote.
    if (state->services.atExit) {
        state->services.atExit(
            [stage, bound = installationBound(state->services.install)] { stage->endForExit(bound); });
    }
    AbandonDownload abandon;
    try {
        abandon =
            downloadPackage(state->services.http, state->services.pool, offer, folder, std::move(progress),
                            [state, update = std::move(update),
                             stage](std::expected<DownloadedPackage, UpdaterError> package) {
                                downloaded(*state, *update, *stage, std::move(package));
                            });
    } catch (...) {
        stage->failed(); // the exit must not wait for an abandon that never comes
        throw;
    }
    stage->started(std::move(abandon));
}

void offered(const std::shared_ptr<TaskState>& state, CheckResult& offer) {
    if (!offer.has_value()) {
        state->failAt("check", offer.error());
        return;
    }
    std::optional<AvailableUpdate>& update = offer.value();
    if (!update) {
        state->ended({});
        return;
    }
    // A system install is updated by its package manager: one line says so, nothing is downloaded.
    if (auto notice = updateLeftToSystem(*update, state->services.install)) {
        state->services.reportFailure(*notice);
        state->ended({});
        return;
    }
    download(state, std::make_shared<const AvailableUpdate>(std::move(update.value())));
}

// What runs that died left of their updates goes before this run makes anything of its own.
void removeLeftovers(const ApplicationIdentity& application, const InstallServices& services) {
    if (const auto tempDir = services.temporaryDirectory()) {
        removeAbandonedUpdateFolders(*tempDir, application.productName);
    }
    if (application.executablePath) {
        removeAbandonedReplacementsOf(*application.executablePath);
    }
}

} // namespace

std::string failureReport(const TaskFailure& failure) {
    return "update task failed at " + std::string(failure.place) + ": " + debugString(failure.error);
}

void runUpdateTask(UpdateTaskInputs inputs, UpdateTaskServices services, TaskEnded ended) {
    auto state = std::make_shared<TaskState>(TaskState{std::move(services), std::move(ended)});
    removeLeftovers(inputs.application, state->services.install);
    auto settings = parseUpdaterSettings(inputs.settings);
    if (!settings) {
        state->failAt("build", std::move(settings.error()));
        return;
    }
    auto updater = makeSelfUpdater(*settings, std::move(inputs.application));
    if (!updater) {
        state->failAt("build", std::move(updater.error()));
        return;
    }
    checkForUpdate(state->services.http, std::move(*updater),
                   [state](CheckResult&& offer) { offered(state, offer); });
}

void spawnUpdateTask(UpdateTaskInputs inputs, UpdateTaskServices services, std::function<void()> afterEnd) {
    runtime::WorkerPool& pool = services.pool;
    pool.spawn([inputs = std::move(inputs), services = std::move(services),
                afterEnd = std::move(afterEnd)]() mutable {
        auto report = services.reportFailure;
        runUpdateTask(std::move(inputs), std::move(services),
                      [report = std::move(report), afterEnd](std::expected<void, TaskFailure> outcome) {
                          if (!outcome && report) {
                              report(failureReport(outcome.error()));
                          }
                          if (afterEnd) {
                              afterEnd();
                          }
                      });
    });
}

} // namespace launcher::update
