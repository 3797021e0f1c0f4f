// Turning verified package bytes into an installer file on disk, and the command that starts it.
#pragma once

#include "update/archive_extractor.hpp"
#include "update/installer_parameters.hpp"
#include "update/self_updater.hpp"
#include "update/updater_error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::update {

struct InstallRequest {
    std::string appName;
    std::string version; // of the release
    InstallMode mode = InstallMode::Passive;
    std::vector<std::string> installerArgs;
    std::vector<std::string> processArgs; // program path first
    std::filesystem::path tempDir;
    std::optional<std::string> systemRoot;
};

InstallRequest installRequestFor(const AvailableUpdate& update, std::filesystem::path tempDir,
                                 std::optional<std::string> systemRoot);

struct PreparedInstaller {
    InstallerKind kind;
    std::filesystem::path folder;
    std::filesystem::path installer;
};

struct InstallerLaunch {
    std::filesystem::path file;
    std::string parameters;
};

// A new folder "<app>-<version>-updater-<6 letters or digits>" in `tempDir`.
std::expected<std::filesystem::path, UpdaterError>
createUpdaterFolder(const std::filesystem::path& tempDir, std::string_view appName, std::string_view version);

// Recognises the package, creates the folder and writes or extracts the installer into it. The
// folder and its files stay where they are whatever happens later.
std::expected<PreparedInstaller, UpdaterError> prepareInstaller(std::span<const std::uint8_t> package,
                                                                const InstallRequest& request,
                                                                ArchiveExtractor& extractor);

// The first top-level regular file of `folder` (in listing order) whose extension is exactly
// "exe" or "msi"; sub-folders are not searched.
std::expected<PreparedInstaller, UpdaterError> findExtractedInstaller(const std::filesystem::path& folder);

// The NSIS installer itself, or msiexec with the package.
InstallerLaunch installerLaunch(const PreparedInstaller& installer, const InstallRequest& request);

} // namespace launcher::update
