#include "encoding/text.hpp"
#include "encoding/utf16.hpp"
#include "platform/posix/client_prefix.hpp"
#include "platform/posix/posix_process_starter.hpp"
#include "platform/posix/spawn.hpp"
#include "platform/posix/windows_command_line.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace launcher::platform {
namespace {

// Wine decodes its arguments in the locale's character set; a non-UTF-8 locale (or none) would
// garble any path beyond ASCII. A UTF-8 locale of the user's own is kept, as the game inherits it.
std::vector<std::string> localeOverride() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        const std::string folded = encoding::toAsciiLower(value);
        if (folded.find("utf-8") != std::string::npos || folded.find("utf8") != std::string::npos) {
            return {};
        }
        break;
    }
    return {"LC_ALL=C.UTF-8"};
}

StartError startErrorOf(SpawnError error) {
    return error == SpawnError::NotFound ? StartError::NotFound : StartError::Failed;
}

} // namespace

bool isWindowsProgram(std::u16string_view file) {
    const bool driveLetter = file.size() >= 2 && file[1] == u':' &&
                             ((file[0] >= u'A' && file[0] <= u'Z') || (file[0] >= u'a' && file[0] <= u'z'));
    return driveLetter ||
           (file.size() >= 4 && encoding::equalsIgnoringAsciiCase(file.substr(file.size() - 4), u".exe"));
}

std::expected<void, StartError> PosixProcessStarter::shellExecute(const ShellExecuteRequest& request) {
    if (!request.verb.empty() && !encoding::equalsIgnoringAsciiCase(request.verb, u"open") &&
        !encoding::equalsIgnoringAsciiCase(request.verb, u"runas")) {
        return std::unexpected(StartError::Unsupported);
    }
    const auto file = encoding::utf16ToUtf8(request.file);
    const auto parameters = encoding::utf16ToUtf8(request.parameters);
    const auto directory = encoding::utf16ToUtf8(request.directory);
    if (!file || !parameters || !directory) {
        return std::unexpected(StartError::Failed);
    }
    if (file->empty()) {
        return std::unexpected(StartError::NotFound);
    }
    const std::vector<std::string> arguments = splitWindowsCommandLine(*parameters);

    if (isWindowsProgram(request.file)) {
        // `wine start` on a missing prefix would create one; the launcher never does.
        const WinePrefix prefix = m_locate();
        if (!prefix.exists()) {
            return std::unexpected(StartError::NotFound);
        }
        std::vector<std::string> startArguments{"start"};
        std::string workingFolder;
        if (file->starts_with('/')) {
            startArguments.insert(startArguments.end(), {"/unix", *file});
            workingFolder = *directory;
        } else {
            if (!directory->empty()) {
                startArguments.insert(startArguments.end(), {"/d", *directory});
            }
            startArguments.push_back(*file);
        }
        startArguments.insert(startArguments.end(), arguments.begin(), arguments.end());
        // Through the server that runs for the prefix, also one in a sandbox: a second one started
        // here would hold a registry of its own, without the values just written.
        const auto server = prefix.runningServer();
        const auto command =
            prefix.wineCommand(server, std::move(startArguments), localeOverride(), workingFolder);
        if (!command) {
            const bool unreachable = server && server->place == RunningServer::Place::OtherNamespace;
            return std::unexpected(unreachable ? StartError::Failed : StartError::NotFound);
        }
        const auto status = runAndWait(*command);
        if (!status) {
            return std::unexpected(startErrorOf(status.error()));
        }
        if (*status != 0) {
            return std::unexpected(StartError::Failed);
        }
        return {};
    }

    const char* path = std::getenv("PATH");
    const auto program = findExecutable(*file, path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    if (!program) {
        return std::unexpected(StartError::NotFound);
    }
    const auto started = startDetached(SpawnCommand{*program, arguments, environmentWith({}), *directory});
    if (!started) {
        return std::unexpected(startErrorOf(started.error()));
    }
    return {};
}

std::expected<std::filesystem::path, std::string> executablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::unexpected("could not read /proc/self/exe: " + error.message());
    }
    return path;
}

void exitProcess(int status) {
    (void)std::fflush(nullptr);
    ::_exit(status);
}

std::unique_ptr<ProcessStarter> makeSystemProcessStarter() {
    return std::make_unique<PosixProcessStarter>(PrefixLocator(clientPrefix));
}

} // namespace launcher::platform
