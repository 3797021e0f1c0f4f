// The Wine prefix that stands for the Windows system on Linux: where its user hive is, whether
// its wineserver is running, and how to run its Wine.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace launcher::platform {

class WinePrefix {
public:
    explicit WinePrefix(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // $WINEPREFIX, else ~/.wine; fails only when there is no home folder to look in.
    static std::expected<WinePrefix, std::string> fromEnvironment();

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path userHive() const { return m_folder / "user.reg"; }

    // The prefix is usable: its folder and its user hive exist. The launcher never creates one.
    bool exists() const;

    // A wineserver holds this prefix's registry in memory, and overwrites `user.reg` from it.
    bool serverRunning() const;

    // Our environment with WINEPREFIX naming this prefix, plus `overrides` ("NAME=value").
    std::vector<std::string> environment(std::vector<std::string> overrides = {}) const;

private:
    std::filesystem::path m_folder;
};

// The Wine loader: `wine` on PATH, else `wine64` on PATH, else Debian's /usr/lib/wine/wine64.
std::optional<std::string> findWineLoader();

} // namespace launcher::platform
