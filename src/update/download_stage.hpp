// The update's folder and where its download stands between the download's completion and the
// application's exit, whichever comes first. The exit abandons a download under way and removes
// what it wrote before it returns; it waits for an installation under way, bounded, since stopping
// it midway would leave its files behind. The folder is removed under the lock, by one of the two
// at a time: two removals of one folder at once can both fail on Windows, where a folder another
// thread is looking into is only marked for deletion.
#pragma once

#include "platform/folder_claim.hpp"
#include "update/package_download.hpp"
#include "update/self_updater.hpp"
#include "update/update_installation.hpp"
#include "update/updater_error.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace launcher::update {

// The update's own folder in the user's temporary directory, where the package is written, claimed
// for this run until its task ends, so that no other run's start takes it for abandoned.
struct UpdateFolder {
    UpdateFolder(std::filesystem::path made, platform::FolderClaim held)
        : path(std::move(made)), claim(std::move(held)) {}

    std::filesystem::path path;
    platform::FolderClaim claim;

    // The claim goes first: on Windows its holder cannot remove the folder either. True when the
    // folder is gone.
    bool discardIfEmpty();
};

// Makes and claims a new folder for `update` in the temporary directory.
std::expected<std::shared_ptr<UpdateFolder>, UpdaterError> updateFolder(const AvailableUpdate& update,
                                                                        const InstallServices& services);

class DownloadStage {
public:
    explicit DownloadStage(std::shared_ptr<UpdateFolder> folder) : m_folder(std::move(folder)) {}

    // Once downloadPackage has returned: from here on the exit can abandon the download.
    void started(AbandonDownload abandon);

    // From the completion of a whole package: false when the application's end came first.
    bool beginInstalling();

    // From the completion of a download that failed or was abandoned, once it has removed its file:
    // the folder goes, unless the exit has removed it already.
    void failed();

    // After the installation: a failed one leaves what it made (a ZIP's files); an empty folder goes.
    void installed(const std::expected<void, UpdaterError>& outcome);

    // The exit clean-up's step, added before the download starts. It waits for downloadPackage to
    // hand over its abandon (which never waits for the network). An installation under way
    // elsewhere is waited for, at most `bound`; the installation's own hand-over, which runs the
    // clean-up too, is not.
    void endForExit(std::chrono::milliseconds bound);

private:
    enum class Stage : std::uint8_t { Downloading, Installing, Ended };

    const std::shared_ptr<UpdateFolder> m_folder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Stage m_stage = Stage::Downloading;
    std::thread::id m_installer;
    std::optional<AbandonDownload> m_abandon;
    // The exit could not remove the folder (on Windows a package still being verified cannot be
    // removed); the download's completion does, once it has let go of the file.
    bool m_folderLeft = false;
};

} // namespace launcher::update
