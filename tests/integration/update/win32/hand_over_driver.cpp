// Plays the launcher's last update step for the hand-over test: puts the verified package named by
// TARVEL_TEST_PACKAGE where the download leaves it, in a new update folder in the user's temporary
// directory, and installs it as the running launcher does, with its own arguments as the launcher's.
// It ends with status 0 only through the hand-over's process exit.
// Wine gives every new process its own SYSTEMROOT, so a test's stand-in system folder arrives as
// TARVEL_TEST_SYSTEMROOT and is put in place here, before the hand-over reads it.
#include "encoding/utf8.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/win32/command_line.hpp"
#include "update/installer_preparation.hpp"
#include "update/update_installation.hpp"

#include <filesystem>
#include <iostream>
#include <windows.h>

namespace {

using namespace launcher;

// This build has no ZIP reader; the test hands over installers and packages only.
class NoArchives final : public update::ArchiveExtractor {
public:
    std::expected<void, update::UpdaterError> extractAll(const std::filesystem::path&,
                                                         const std::filesystem::path&) override {
        return std::unexpected(update::UpdaterError{update::UpdaterErrorKind::Archive, "no ZIP reader"});
    }
};

} // namespace

int wmain() {
    const auto packagePath = platform::environmentVariable("TARVEL_TEST_PACKAGE");
    if (!packagePath) {
        std::cout << "TARVEL_TEST_PACKAGE is not set\n";
        return 2;
    }
    if (const auto systemRoot = platform::environmentVariable("TARVEL_TEST_SYSTEMROOT")) {
        SetEnvironmentVariableW(L"SYSTEMROOT", encoding::pathFromUtf8(*systemRoot).c_str());
    }
    const auto temp = platform::temporaryDirectory();
    const auto folder =
        temp ? update::createUpdaterFolder(*temp, "Tarvel-Launcher", "1.0.2")
             : std::unexpected(update::UpdaterError{update::UpdaterErrorKind::Io, temp.error()});
    if (!folder) {
        std::cout << "no update folder: " << folder.error().message << "\n";
        return 2;
    }
    const update::DownloadedPackage package{update::packageFile(*folder, "Tarvel-Launcher", "1.0.2"), 0};
    std::filesystem::copy_file(encoding::pathFromUtf8(*packagePath), package.file);

    update::AvailableUpdate available;
    available.appName = "Tarvel-Launcher";
    available.version = "1.0.2";
    available.processArgs = platform::commandLineArguments();
    // Left in the stream's buffer: the process exit must flush it.
    available.beforeExit = [] { std::cout << "before exit\n"; };

    NoArchives noArchives;
    const auto shell = platform::makeSystemProcessStarter();
    update::InstallServices services{*shell,
                                     noArchives,
                                     [](int status) { platform::exitProcess(status); },
                                     [] { return platform::temporaryDirectory(); },
                                     [] { return platform::environmentVariable("SYSTEMROOT"); },
                                     [](const std::filesystem::path&) { return true; }};
    const auto installed = update::installUpdate(package, available, services);
    std::cout << "the hand-over returned: " << (installed ? "success" : installed.error().message) << "\n";
    return 3;
}
