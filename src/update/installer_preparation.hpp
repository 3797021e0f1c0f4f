// Turning a verified package file into the installer to start, and the command that starts it.
#pragma once

#include "update/archive_extractor.hpp"
#include "update/downloaded_package.hpp"
#include "update/installer_parameters.hpp"
#include "update/self_updater.hpp"
#include "update/updater_error.hpp"

#include <expected>
#include <filesystem>
#include <optional>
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
    std::optional<std::string> systemRoot;
};

InstallRequest installRequestFor(const AvailableUpdate& update, std::optional<std::string> systemRoot);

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

// The package's file in the update's folder until the installation names it: "<app>-<version>-package".
std::filesystem::path packageFile(const std::filesystem::path& folder, std::string_view appName,
                                  std::string_view version);

// Recognises the package in its file in the update's folder and makes the installer of it there:
// an installer file is renamed to its installer name (no copy is made), a ZIP archive is
// extracted beside it and then removed. An unrecognised package is removed with its folder; what a
// ZIP left stays where it is whatever happens later.
std::expected<PreparedInstaller, UpdaterError> prepareInstaller(const DownloadedPackage& package,
                                                                const InstallRequest& request,
                                                                ArchiveExtractor& extractor);

// The first top-level regular file of `folder` (in listing order) whose extension is exactly
// "exe" or "msi"; sub-folders are not searched.
std::expected<PreparedInstaller, UpdaterError> findExtractedInstaller(const std::filesystem::path& folder);

// The NSIS installer itself, or msiexec with the package.
InstallerLaunch installerLaunch(const PreparedInstaller& installer, const InstallRequest& request);

} // namespace launcher::update
