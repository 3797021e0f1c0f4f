#include "update/download_stage.hpp"

#include "encoding/utf8.hpp"
#include "update/file_removal.hpp"
#include "update/installer_preparation.hpp"

namespace launcher::update {

bool UpdateFolder::discardIfEmpty() {
    claim.release();
    discardEmptyFolder(path);
    std::error_code unknown;
    return !std::filesystem::exists(path, unknown) && !unknown;
}

std::expected<std::shared_ptr<UpdateFolder>, UpdaterError> updateFolder(const AvailableUpdate& update,
                                                                        const InstallServices& services) {
    auto tempDir = services.temporaryDirectory();
    if (!tempDir) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::Io, "no temporary directory: " + tempDir.error()});
    }
    // A folder another run's sweep took before it was claimed is left to that sweep.
    for (int attempt = 0; attempt < 4; ++attempt) {
        auto folder = createUpdaterFolder(*tempDir, update.appName, update.version);
        if (!folder) {
            return std::unexpected(std::move(folder.error()));
        }
        if (auto claim = platform::FolderClaim::claimNew(*folder)) {
            return std::make_shared<UpdateFolder>(std::move(*folder), std::move(*claim));
        }
    }
    return std::unexpected(UpdaterError{UpdaterErrorKind::Io,
                                        "failed to claim a new folder in " + encoding::pathToUtf8(*tempDir)});
}

void DownloadStage::started(AbandonDownload abandon) {
    {
        const std::scoped_lock lock(m_mutex);
        m_abandon = std::move(abandon);
    }
    m_changed.notify_all();
}

bool DownloadStage::beginInstalling() {
    const std::scoped_lock lock(m_mutex);
    if (m_stage != Stage::Downloading) {
        return false;
    }
    m_stage = Stage::Installing;
    m_installer = std::this_thread::get_id();
    return true;
}

void DownloadStage::failed() {
    {
        const std::scoped_lock lock(m_mutex);
        if (m_stage == Stage::Downloading || m_folderLeft) {
            m_folderLeft = !m_folder->discardIfEmpty();
        }
        m_stage = Stage::Ended;
    }
    m_changed.notify_all();
}

void DownloadStage::installed(const std::expected<void, UpdaterError>& outcome) {
    {
        const std::scoped_lock lock(m_mutex);
        if (!outcome) {
            m_folder->discardIfEmpty();
        }
        m_stage = Stage::Ended;
    }
    m_changed.notify_all();
}

void DownloadStage::endForExit(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_abandon || m_stage != Stage::Downloading; });
    if (m_stage == Stage::Downloading) {
        m_stage = Stage::Ended;
        (*m_abandon)(); // removes the file
        m_folderLeft = !m_folder->discardIfEmpty();
        return;
    }
    if (m_stage == Stage::Installing && m_installer != std::this_thread::get_id()) {
        m_changed.wait_for(lock, bound, [this] { return m_stage == Stage::Ended; });
    }
}

} // namespace launcher::update
