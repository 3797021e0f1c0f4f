// The Windows installation: the package is an installer (NSIS or MSI) or a ZIP holding one, in its
// file in the update's folder in the user's temporary directory, and is started from there.
#include "update/hand_over.hpp"
#include "update/leftovers.hpp"
#include "update/update_installation.hpp"

namespace launcher::update {

// The installer starts the new version itself.
ProgramStarter systemProgramStarter() {
    return {};
}

// The launcher keeps no previous version and writes nothing beside its program.
void releasePreviousVersion(const std::filesystem::path& /*executable*/) {}

void removeAbandonedReplacementsOf(const std::filesystem::path& /*executable*/) {}

std::optional<std::string> updateLeftToSystem(const AvailableUpdate& /*update*/,
                                              const InstallServices& /*services*/) {
    return std::nullopt;
}

std::expected<void, UpdaterError> installUpdate(const DownloadedPackage& package,
                                                const AvailableUpdate& update, InstallServices& services) {
    const InstallRequest request = installRequestFor(update, services.systemRoot());
    HandOverServices handOver{services.starter, update.beforeExit, services.exitProcess};
    return installPackage(package, request, services.extractor, handOver);
}

} // namespace launcher::update
