// Finding the Wine prefix the outside client (RAGE Multiplayer) is installed in. Players install it
// with plain Wine or through a game manager that makes a prefix of its own; the one whose user hive
// holds the client's key is the one to write to and start the client in.
#pragma once

#include "platform/posix/wine_prefix.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace launcher::platform {

// Where the search looks: WINEPREFIX (when set and not empty it decides alone) and the home folder.
struct PrefixSearch {
    std::optional<std::string> winePrefixVariable;
    std::filesystem::path home;
};

// The folders that may be prefixes, in this order, each once: ~/.wine; every folder in ~/Games;
// the prefixes Lutris's game settings name (~/.local/share/lutris/games/*.yml, and
// ~/.config/lutris/games/*.yml of older versions); the bottles of Bottles (native and Flatpak);
// Steam's Proton prefixes, compatdata/*/pfx in every Steam library (the default folders of Steam,
// native and Flatpak, and the libraries their libraryfolders.vdf lists). Only these folders are
// listed; nothing is searched below them.
std::vector<std::filesystem::path> candidatePrefixes(const std::filesystem::path& home);

// A user hive larger than this is skipped unread.
inline constexpr std::uint64_t maxSearchedHiveSize = std::uint64_t{64} * 1024 * 1024;

// Whether the prefix's user.reg holds Software\RAGE-MP with a text value rage_path. A hive that
// cannot be read, is damaged or is larger than maxSearchedHiveSize does not.
bool holdsClient(const std::filesystem::path& prefix);

// The Wine of a Proton prefix (".../compatdata/ID/pfx"): the one of the Proton build that made it,
// found by the build's own layout (its "files" or "dist" folder holding bin/wine) in the folders
// its config_info names, when that Wine runs. A config_info that names no such Wine, or one that
// does not run, gives none and says so on standard error (once per run).
std::optional<std::string> protonWine(const std::filesystem::path& prefix);

// $WINEPREFIX when set; else the candidate that holds the client (several: the one whose user.reg
// was written last); else ~/.wine. Reads, never writes.
WinePrefix findClientPrefix(const PrefixSearch& search);

// findClientPrefix for this process: its WINEPREFIX and home folder. Without a home folder and
// without WINEPREFIX there is no prefix (an empty path, which never exists).
WinePrefix clientPrefix();

} // namespace launcher::platform
