/*
 * Checks a Wine prefix folder, finds a loader for it and puts together the command that runs Wine
 * there. A command gets its program from the loader search and its environment from the overrides
 * plus the prefix folder; when the given server is in another namespace, it is then passed through
 * commandReaching.
 */
#include "platform/posix/wine_prefix.hpp"

#include "platform/posix/hive_file.hpp"
#include "platform/posix/spawn.hpp"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher::platform {

// stat follows symbolic links, so a linked folder or hive file counts too.
bool WinePrefix::exists() const {
    struct stat info{};
    return ::stat(m_folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::stat(userHive().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool WinePrefix::serverRunning() const {
    return runningServer().has_value();
}

std::optional<RunningServer> WinePrefix::runningServer() const {
    return findRunningServer(m_folder);
}

std::vector<std::string> WinePrefix::environment(std::vector<std::string> overrides) const {
    // Added after the caller's overrides, so the list always names this prefix.
    overrides.push_back("WINEPREFIX=" + m_folder.string());
    return environmentWith(overrides);
}

std::optional<SpawnCommand> WinePrefix::wineCommand(const std::optional<RunningServer>& server,
                                                    std::vector<std::string> arguments,
                                                    std::vector<std::string> overrides,
                                                    std::string directory) const {
    const auto loader = wineLoader();
    // A missing loader gives an empty program name for now, because a server in another namespace
    // is handled before the loader is required.
    SpawnCommand command{loader.value_or(std::string()), std::move(arguments),
                         environment(std::move(overrides)), std::move(directory)};
    if (server && server->place == RunningServer::Place::OtherNamespace) {
        return commandReaching(*server, m_folder, std::move(command));
    }
    if (!loader) {
        return std::nullopt;
    }
    return command;
}

std::optional<std::string> WinePrefix::wineLoader() const {
    // A configured loader that cannot be found is no error; the general search takes over.
    if (m_wine) {
        if (auto own = findExecutable(*m_wine, "")) {
            return own;
        }
    }
    return findWineLoader();
}

std::optional<std::string> findWineLoader() {
    const char* path = std::getenv("PATH");
    // The default applies only when PATH is unset; an empty PATH is passed on as it is.
    const std::string_view searchPath = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    for (const char* name : {"wine", "wine64"}) {
        if (auto found = findExecutable(name, searchPath)) {
            return found;
        }
    }
    return findExecutable("/usr/lib/wine/wine64", "");
}

} // namespace launcher::platform
