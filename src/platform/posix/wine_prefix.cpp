/*
 * Answers questions about a Wine prefix from the file system and the environment: whether it is
 * usable, whether a wineserver serves it, and what is needed to run a program in it. Nothing found
 * is remembered, so an answer holds only for the moment of the call. The server check turns the
 * folder's device and inode numbers into a socket path under /tmp, tried first in the folder that
 * the prefix names and then in the user's own.
 */
#include "platform/posix/wine_prefix.hpp"

#include "platform/posix/hive_file.hpp"
#include "platform/posix/spawn.hpp"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher::platform {
namespace {

bool isSocket(const std::filesystem::path& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The file `wineserver` in the prefix names the server's folder under /tmp (one path component).
std::optional<std::string> namedServerFolder(const std::filesystem::path& prefix) {
    auto content = readWholeFile(prefix / "wineserver");
    if (!content) {
        return std::nullopt;
    }
    std::string name = *content;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) {
        name.pop_back();
    }
    // The name is appended to /tmp, so one that could lead out of it is refused and serverRunning
    // goes on to the per-user folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return std::nullopt;
    }
    return name;
}

} // namespace

bool WinePrefix::exists() const {
    struct stat info{};
    return ::stat(m_folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::stat(userHive().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool WinePrefix::serverRunning() const {
    struct stat info{};
    if (::stat(m_folder.c_str(), &info) != 0) {
        return false;
    }
    // The server's socket lives in a folder named after the prefix's device and inode, and exists
    // only while the server runs.
    char serverName[64];
    (void)std::snprintf(serverName, sizeof serverName, "server-%llx-%llx",
                        static_cast<unsigned long long>(info.st_dev),
                        static_cast<unsigned long long>(info.st_ino));
    const std::filesystem::path tmp = "/tmp";
    if (const auto named = namedServerFolder(m_folder);
        named && isSocket(tmp / *named / serverName / "socket")) {
        return true;
    }
    // For user 1000, device 0x801 and inode 0x2a this is /tmp/.wine-1000/server-801-2a/socket.
    const std::string classic = ".wine-" + std::to_string(::getuid());
    return isSocket(tmp / classic / serverName / "socket");
}

std::vector<std::string> WinePrefix::environment(std::vector<std::string> overrides) const {
    overrides.push_back("WINEPREFIX=" + m_folder.string());
    return environmentWith(overrides);
}

std::optional<std::string> WinePrefix::wineLoader() const {
    if (m_wine) {
        if (auto own = findExecutable(*m_wine, "")) {
            return own;
        }
    }
    return findWineLoader();
}

std::optional<std::string> findWineLoader() {
    const char* path = std::getenv("PATH");
    const std::string_view searchPath = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    // `wine` is looked for in the whole path before `wine64` is tried, so it wins even from a
    // later folder.
    for (const char* name : {"wine", "wine64"}) {
        if (auto found = findExecutable(name, searchPath)) {
            return found;
        }
    }
    return findExecutable("/usr/lib/wine/wine64", "");
}

} // namespace launcher::platform
