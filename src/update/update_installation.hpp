// Installing a verified package: the installer prepared in the user's temporary directory, then
// the hand-over through the platform's process start.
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
};

// The system's own services: platform::ProcessStarter, the ZIP extractor, platform::exitProcess.
InstallServices systemInstallServices();

// Runs on the calling thread (a worker). On success the process has ended, unless `exitProcess`
// returns (as in tests); on failure the files written so far stay where they are.
std::expected<void, UpdaterError> installUpdate(std::span<const std::uint8_t> package,
                                                const AvailableUpdate& update, InstallServices& services);

} // namespace launcher::update
