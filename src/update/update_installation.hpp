// Installing a verified package from its file in the update's folder. On Windows: the installer
// prepared in that folder, then the hand-over through the platform's process start. On Linux: the
// executable from the signed archive put in place of the running one, then the new program
// started. Each build compiles the one installation of its platform (posix/ or
// win32/install_update.cpp).
#pragma once

#include "platform/process.hpp"
#include "update/archive_extractor.hpp"
#include "update/downloaded_package.hpp"
#include "update/self_updater.hpp"
#include "update/updater_error.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace launcher::update {

// The new version of the program after a Linux update, watched until it has shown its window (it
// then removes the previous version kept beside it).
class StartedProgram {
public:
    virtual ~StartedProgram() = default;
    // Its exit status once it has ended; nothing while it runs. Does not wait.
    virtual std::optional<int> ended() = 0;
};

// Starts `program` with `arguments` (argv[1...], bytes as they are); the error says why it could
// not be started.
using ProgramStarter = std::function<std::expected<std::unique_ptr<StartedProgram>, std::string>(
    const std::filesystem::path& program, const std::vector<std::string>& arguments)>;

// Linux: a child process of ours with this process's environment. Windows: none (the installer
// starts the new version itself).
ProgramStarter systemProgramStarter();

struct InstallServices {
    platform::ProcessStarter& starter;
    ArchiveExtractor& extractor;
    std::function<void(int)> exitProcess; // does not return in the program
    // Where the update's folder is made, before the download.
    std::function<std::expected<std::filesystem::path, std::string>()> temporaryDirectory;
    std::function<std::optional<std::string>()> systemRoot; // SYSTEMROOT, when set and Unicode
    std::function<bool(const std::filesystem::path& folder)> folderWritable; // by this process
    // Linux: starts the new version, which the launcher then watches for at most `startGrace`.
    ProgramStarter startProgram = {};
    std::chrono::milliseconds startGrace = std::chrono::seconds(30);
};

// The system's own services: platform::ProcessStarter, the ZIP extractor, platform::exitProcess,
// systemProgramStarter().
InstallServices systemInstallServices();

// Whether the launcher leaves this update to the system: on Linux a program whose folder it cannot
// write (a system install) is updated by the package manager, and the answer is the one line that
// says so. On Windows the launcher always installs it.
std::optional<std::string> updateLeftToSystem(const AvailableUpdate& update, const InstallServices& services);

// Runs on the calling thread (a worker). On success the process has ended, unless `exitProcess`
// returns (as in tests); on failure what a ZIP left stays in the update's folder (Windows) or
// nothing is left written, the update's folder included (Linux). On Linux the new version is
// started and watched: when it ends before it has shown its window, the previous version is put
// back and the error says so; the launcher ends once the new version has shown its window (or
// still runs after `startGrace`), running the application's exit clean-up just before.
std::expected<void, UpdaterError> installUpdate(const DownloadedPackage& package,
                                                const AvailableUpdate& update, InstallServices& services);

} // namespace launcher::update
