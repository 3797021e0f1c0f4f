#include "update/update_installation.hpp"

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/process_exit.hpp"
#include "update/hand_over.hpp"
#include "update/zip_extractor.hpp"

namespace launcher::update {

InstallServices systemInstallServices() {
    // Made once and kept to the end of the process: the hand-over may happen at any time.
    static platform::ProcessStarter* const starter = platform::makeSystemProcessStarter().release();
    static ZipExtractor extractor;
    return {*starter, extractor, [](int status) { platform::exitProcess(status); },
            [] { return platform::temporaryDirectory(); },
            [] { return platform::environmentVariable("SYSTEMROOT"); }};
}

std::expected<void, UpdaterError> installUpdate(std::span<const std::uint8_t> package,
                                                const AvailableUpdate& update, InstallServices& services) {
    auto tempDir = services.temporaryDirectory();
    if (!tempDir) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::Io, "no temporary directory: " + tempDir.error()});
    }
    const InstallRequest request = installRequestFor(update, std::move(*tempDir), services.systemRoot());
    HandOverServices handOver{services.starter, update.beforeExit, services.exitProcess};
    return installPackage(package, request, services.extractor, handOver);
}

} // namespace launcher::update
