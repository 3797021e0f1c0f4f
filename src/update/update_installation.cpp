#include "update/update_installation.hpp"

#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/process_exit.hpp"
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


} // namespace launcher::update
