#include "update/update_installation.hpp"

#include "build_settings.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "update/zip_extractor.hpp"

namespace launcher::update {
namespace {

// A test build takes LAUNCHER_TEST_SYSTEMROOT first, so that tests can put a stand-in msiexec in
// place: Wine gives every process it starts its own SYSTEMROOT.
std::optional<std::string> systemRoot() {
    if constexpr (build::testHooks) {
        if (auto root = platform::environmentVariable("LAUNCHER_TEST_SYSTEMROOT")) {
            return root;
        }
    }
    return platform::environmentVariable("SYSTEMROOT");
}

} // namespace

InstallServices systemInstallServices() {
    // Made once and kept to the end of the process: the hand-over may happen at any time.
    static platform::ProcessStarter* const starter = platform::makeSystemProcessStarter().release();
    static ZipExtractor extractor;
    return {*starter,
            extractor,
            [](int status) { platform::exitProcess(status); },
            [] { return platform::temporaryDirectory(); },
            [] { return systemRoot(); },
            [](const std::filesystem::path& folder) { return platform::folderWritable(folder); },
            systemProgramStarter()};
}

} // namespace launcher::update
