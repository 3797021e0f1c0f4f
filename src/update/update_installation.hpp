// Installing a verified package. On Windows: the installer prepared in the user's temporary
// directory, then the hand-over through the platform's process start. On Linux: the executable
// from the signed archive put in place of the running one, then the new program started. Each
// build compiles the one installation of its platform (posix/ or win32/install_update.cpp).
#pragma once

#include "platform/process_starter.hpp"
#include "update/archive_extractor.hpp"
#include "update/self_updater.hpp"
#include "update/updater_error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace launcher::update {

struct InstallServices {
    platform::ProcessStarter& starter;
    ArchiveExtractor& extractor;
    std::function<void(int)> exitProcess; // does not return in the program
    std::function<std::expected<std::filesystem::path, std::string>()> temporaryDirectory;
    std::function<std::optional<std::string>()> systemRoot; // SYSTEMROOT, when set and Unicode
    std::function<bool(const std::filesystem::path& folder)> folderWritable; // by this process
};

// The system's own services: platform::ProcessStarter, the ZIP extractor, platform::exitProcess.
InstallServices systemInstallServices();

// Whether the launcher leaves this update to the system: on Linux a program whose folder it cannot
// write (a system install) is updated by the package manager, and the answer is the one line that
// says so. On Windows the launcher always installs it.
std::optional<std::string> updateLeftToSystem(const AvailableUpdate& update, const InstallServices& services);

// Runs on the calling thread (a worker). On success the process has ended, unless `exitProcess`
// returns (as in tests); on failure the files written so far stay where they are (Windows) or
// nothing is left written (Linux).
std::expected<void, UpdaterError> installUpdate(std::span<const std::uint8_t> package,
                                                const AvailableUpdate& update, InstallServices& services);

} // namespace launcher::update
