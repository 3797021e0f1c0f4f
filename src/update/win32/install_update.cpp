// The Windows installation: the package is an installer (NSIS or MSI) or a ZIP holding one, written
// to the user's temporary directory and started.
#include "update/hand_over.hpp"
#include "update/update_installation.hpp"

namespace launcher::update {

std::optional<std::string> updateLeftToSystem(const AvailableUpdate& /*update*/,
                                              const InstallServices& /*services*/) {
    return std::nullopt;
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
