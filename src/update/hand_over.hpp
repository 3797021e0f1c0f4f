// The last step of an update: the application's exit clean-up, the installer start, the exit.
#pragma once

#include "platform/process.hpp"
#include "update/archive_extractor.hpp"
#include "update/installer_preparation.hpp"
#include "update/updater_error.hpp"

#include <expected>
#include <functional>

namespace launcher::update {

struct HandOverServices {
    platform::ProcessStarter& starter;
    std::function<void()> beforeExit;     // may be empty
    std::function<void(int)> exitProcess; // does not return in the program
};

// Checks that `program` (the installer file) is there before anything is torn down, runs the
// clean-up, starts `launch` (the shell's "open", shown normally, no working folder) and exits with
// status 0. When the start fails the process stays alive and the error names the program, so the
// launcher keeps running rather than vanishing silently.
std::expected<void, UpdaterError> handOver(const std::filesystem::path& program,
                                           const InstallerLaunch& launch, HandOverServices& services);

// Recognise, prepare, hand over.
std::expected<void, UpdaterError> installPackage(const DownloadedPackage& package,
                                                 const InstallRequest& request, ArchiveExtractor& extractor,
                                                 HandOverServices& services);

} // namespace launcher::update
