#include "platform/posix/wine_server.hpp"

#include "platform/posix/hive_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launcher::platform {
namespace {

namespace fs = std::filesystem;

bool isSocket(const fs::path& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool sameFile(const fs::path& one, const fs::path& other) {
    struct stat first{};
    struct stat second{};
    return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The file `wineserver` in the prefix names the server's folder under /tmp (one path component).
std::optional<std::string> namedServerFolder(const fs::path& prefix) {
    auto content = readWholeFile(prefix / "wineserver");
    if (!content) {
        return std::nullopt;
    }
    std::string name = *content;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) {
        name.pop_back();
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return std::nullopt;
    }
    return name;
}

// A server running in our mount namespace, as Wine finds it: its socket under /tmp.
bool socketInOurTmp(const fs::path& prefix, const std::string& serverName) {
    const fs::path tmp = "/tmp";
    if (const auto named = namedServerFolder(prefix);
        named && isSocket(tmp / *named / serverName / "socket")) {
        return true;
    }
    return isSocket(tmp / (".wine-" + std::to_string(::getuid())) / serverName / "socket");
}

std::string firstLine(const fs::path& file) {
    auto text = readWholeFile(file);
    if (!text) {
        return {};
    }
    return text->substr(0, text->find('\n'));
}

// A wineserver process of ours serving `serverName`. A server keeps its server folder as its
// working folder, and its socket there exists only while it runs.
std::optional<pid_t> serverProcess(const std::string& serverName) {
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        struct stat owner{};
        if (::stat(it->path().c_str(), &owner) != 0 || owner.st_uid != ::getuid() ||
            !firstLine(it->path() / "comm").starts_with("wineserver")) {
            continue;
        }
        std::error_code unreadable;
        const fs::path folder = fs::read_symlink(it->path() / "cwd", unreadable);
        if (!unreadable && folder.filename() == serverName && isSocket(it->path() / "cwd/socket")) {
            return static_cast<pid_t>(std::stol(name));
        }
    }
    return std::nullopt;
}

fs::path procPath(pid_t pid, const char* entry) {
    return fs::path("/proc") / std::to_string(pid) / entry;
}

// `path` (absolute) as the process `pid` sees it, through its root.
fs::path seenBy(pid_t pid, const fs::path& path) {
    return procPath(pid, "root") / path.relative_path();
}

// The Wines to try inside the server's namespace: beside the server's own program (the client
// must speak the server's protocol), then `ours`.
std::vector<std::string> winesFor(pid_t pid, const std::string& ours) {
    std::vector<std::string> wines;
    std::error_code error;
    const fs::path server = fs::read_symlink(procPath(pid, "exe"), error);
    if (!error && server.is_absolute()) {
        for (const char* name : {"wine", "wine64"}) {
            wines.push_back((server.parent_path() / name).string());
        }
    }
    if (!ours.empty()) {
        wines.push_back(ours);
    }
    std::erase_if(wines,
                  [pid](const std::string& wine) { return ::access(seenBy(pid, wine).c_str(), X_OK) != 0; });
    return wines;
}

} // namespace

std::optional<RunningServer> findRunningServer(const fs::path& prefix) {
    struct stat info{};
    if (::stat(prefix.c_str(), &info) != 0) {
        return std::nullopt;
    }
    char serverName[64];
    (void)std::snprintf(serverName, sizeof serverName, "server-%llx-%llx",
                        static_cast<unsigned long long>(info.st_dev),
                        static_cast<unsigned long long>(info.st_ino));
    if (socketInOurTmp(prefix, serverName)) {
        return RunningServer{RunningServer::Place::Here, 0};
    }
    const auto pid = serverProcess(serverName);
    if (!pid) {
        return std::nullopt;
    }
    if (sameFile(procPath(*pid, "ns/mnt"), "/proc/self/ns/mnt")) {
        return RunningServer{RunningServer::Place::Here, *pid};
    }
    return RunningServer{RunningServer::Place::OtherNamespace, *pid};
}

std::optional<SpawnCommand> commandReaching(const RunningServer& server, const fs::path& prefix,
                                            SpawnCommand command) {
    if (server.place == RunningServer::Place::Here) {
        return command;
    }
    // WINEPREFIX must name the same folder in there, or Wine would make a new prefix.
    const char* path = std::getenv("PATH");
    const auto nsenter = findExecutable("nsenter", path != nullptr ? path : "/usr/bin:/bin");
    if (!nsenter || !sameFile(seenBy(server.pid, prefix), prefix)) {
        return std::nullopt;
    }
    std::vector<std::string> entering{"-t", std::to_string(server.pid), "-m"};
    // A sandbox of our own user's (Flatpak's bubblewrap) owns its mount namespace through a user
    // namespace of its own, which has to be entered first.
    if (!sameFile(procPath(server.pid, "ns/user"), "/proc/self/ns/user")) {
        entering.insert(entering.end(), {"-U", "--preserve-credentials"});
    }
    entering.emplace_back("--");
    for (const std::string& wine : winesFor(server.pid, command.program)) {
        SpawnCommand probe{*nsenter, entering, command.environment, {}};
        probe.arguments.insert(probe.arguments.end(), {wine, "--version"});
        if (const auto status = runAndWait(probe); status && *status == 0) {
            // Entering the namespace leaves the working folder at its root; nsenter changes to it there.
            SpawnCommand reaching{*nsenter, entering, std::move(command.environment), {}};
            if (!command.directory.empty()) {
                reaching.arguments.insert(reaching.arguments.end() - 1, "--wd=" + command.directory);
            }
            reaching.arguments.push_back(wine);
            reaching.arguments.insert(reaching.arguments.end(), command.arguments.begin(),
                                      command.arguments.end());
            return reaching;
        }
    }
    return std::nullopt;
}

} // namespace launcher::platform
