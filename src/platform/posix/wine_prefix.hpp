// The Wine prefix that stands for the Windows system on Linux: where its user hive is, whether
// its wineserver is running, and how to run its Wine.
#pragma once

#include "platform/posix/wine_server.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launcher::platform {

class WinePrefix {
public:
    // `wine`: the Wine of the prefix's own (Proton's), when it has one; else the system's is used.
    explicit WinePrefix(std::filesystem::path folder, std::optional<std::string> wine = std::nullopt)
        : m_folder(std::move(folder)), m_wine(std::move(wine)) {}

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path userHive() const { return m_folder / "user.reg"; }

    // The prefix is usable: its folder and its user hive exist. The launcher never creates one.
    bool exists() const;

    // A wineserver holds this prefix's registry in memory, and overwrites `user.reg` from it.
    bool serverRunning() const;
    // That server, and whether Wine run here reaches it.
    std::optional<RunningServer> runningServer() const;

    // Our environment with WINEPREFIX naming this prefix, plus `overrides` ("NAME=value").
    std::vector<std::string> environment(std::vector<std::string> overrides = {}) const;

    // The Wine that runs programs in this prefix: its own when that is an executable file, else
    // findWineLoader's.
    std::optional<std::string> wineLoader() const;

    // This prefix's Wine run with `arguments` ("reg", "start", ...), our environment plus
    // `overrides`, in `directory`, so that it reaches `server` (the running server, when one
    // runs; see commandReaching). None without a Wine, or when the server cannot be reached.
    std::optional<SpawnCommand> wineCommand(const std::optional<RunningServer>& server,
                                            std::vector<std::string> arguments,
                                            std::vector<std::string> overrides = {},
                                            std::string directory = {}) const;

private:
    std::filesystem::path m_folder;
    std::optional<std::string> m_wine;
};

// Where the registry and the process start find the prefix: looked up at each use (the client may
// be installed while the launcher runs), or fixed (tests).
using PrefixLocator = std::function<WinePrefix()>;

// The Wine loader: `wine` on PATH, else `wine64` on PATH, else Debian's /usr/lib/wine/wine64.
std::optional<std::string> findWineLoader();

} // namespace launcher::platform
