#include "update/update_task.hpp"

#include "update/file_removal.hpp"
#include "update/installer_preparation.hpp"
#include "update/package_download.hpp"
#include "update/progress_throttle.hpp"
#include "update/transfer_rules.hpp"
#include "update/update_check.hpp"
#include "update/updater_settings.hpp"

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace launcher::update {

namespace {

// What the steps of one run share: the services, the running total of package bytes and the
// throttle of the window's reports, which only the chunk callback touches, one piece after the other.
struct TaskState {
    UpdateTaskServices services;
    TaskEnded ended;
    std::uint64_t downloaded = 0;
    ProgressThrottle throttle{};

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

// The update's own folder in the user's temporary directory, where the package is written.
std::expected<std::filesystem::path, UpdaterError> updateFolder(const AvailableUpdate& update,
                                                                const InstallServices& services) {
    auto tempDir = services.temporaryDirectory();
    if (!tempDir) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::Io, "no temporary directory: " + tempDir.error()});
    }
    return createUpdaterFolder(*tempDir, update.appName, update.version);
}

// The download's end and the application's, whichever comes first. The exit's clean-up returns only
// once nothing of the download is left: it waits for downloadPackage to hand over its abandon (that
// never waits for the network) and for a failed download's own removal of its folder.
class DownloadEnd {
public:
    enum class Outcome { Failed, Downloaded };

    explicit DownloadEnd(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    void started(AbandonDownload abandon) {
        {
            const std::scoped_lock lock(m_mutex);
            m_abandon = std::move(abandon);
        }
        m_changed.notify_all();
    }

    // On the worker that got the download's outcome. A failed download left no file; its folder goes
    // too, unless the exit removed it already: two removals of one folder at once can both fail on
    // Windows, where a folder another thread is looking into is only marked for deletion.
    void ended(Outcome outcome) {
        {
            const std::scoped_lock lock(m_mutex);
            if (!std::exchange(m_settled, true) && outcome == Outcome::Failed) {
                discardEmptyFolder(m_folder);
            }
        }
        m_changed.notify_all();
    }

    // The exit clean-up's step.
    void atExit() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_abandon || m_settled; });
        if (!std::exchange(m_settled, true)) {
            (*m_abandon)();
            discardEmptyFolder(m_folder);
        }
    }

private:
    const std::filesystem::path m_folder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<AbandonDownload> m_abandon;
    bool m_settled = false;
};

void download(const std::shared_ptr<TaskState>& state, std::shared_ptr<const AvailableUpdate> update) {
    state->downloaded = 0;
    state->show({UpdatePhase::Downloading, 0, std::nullopt}); // the size comes with the first piece
    auto folder = updateFolder(*update, state->services.install);
    if (!folder) {
        state->failDownloadAt("download", std::move(folder.error()));
        return;
    }
    DownloadProgress progress{
        [state](std::uint64_t length, std::optional<std::uint64_t> total) {
            state->downloaded += length;
            state->services.printLine(progressLine(state->downloaded, total));
            if (state->throttle.admit(state->downloaded, total, ProgressThrottle::Clock::now())) {
                state->show({UpdatePhase::Downloading, state->downloaded, total});
            }
        },
        [state] { state->services.printLine("download finished"); }};
    const AvailableUpdate& offer = *update; // read before `update` moves into the callback
    auto end = std::make_shared<DownloadEnd>(*folder);
    // Added before the download starts, so that an exit from its first byte on removes what it wrote.
    if (state->services.atExit) {
        state->services.atExit([end] { end->atExit(); });
    }
    end->started(downloadPackage(
        state->services.http, state->services.pool, offer, *folder, std::move(progress),
        [state, update = std::move(update), end](std::expected<DownloadedPackage, UpdaterError> package) {
            // On a worker: preparing the installer and the hand-over happen here.
            end->ended(package ? DownloadEnd::Outcome::Downloaded : DownloadEnd::Outcome::Failed);
            if (!package) {
                state->failDownloadAt("download", std::move(package.error()));
                return;
            }
            state->show({UpdatePhase::Installing, state->downloaded, package->size});
            auto installed = installUpdate(*package, *update, state->services.install);
            if (!installed) {
                state->failDownloadAt("install", std::move(installed.error()));
                return;
            }
            state->ended({});
        }));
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

} // namespace

std::string failureReport(const TaskFailure& failure) {
    return "update task failed at " + std::string(failure.place) + ": " + debugString(failure.error);
}

void runUpdateTask(UpdateTaskInputs inputs, UpdateTaskServices services, TaskEnded ended) {
    auto state = std::make_shared<TaskState>(TaskState{std::move(services), std::move(ended)});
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
