#include "platform/posix/client_prefix.hpp"

#include "encoding/text.hpp"
#include "platform/posix/hive_file.hpp"
#include "platform/posix/home_folder.hpp"
#include "platform/posix/spawn.hpp"
#include "platform/posix/wine_hive.hpp"
#include "platform/registry.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace launcher::platform {
namespace {

namespace fs = std::filesystem;

// Small text files the search reads (game settings, Steam's library list, Proton's config_info).
constexpr std::uint64_t maxSettingsFileSize = std::uint64_t{1} * 1024 * 1024;

// The sub-folders of `folder`, sorted by name; none when it cannot be listed.
std::vector<fs::path> subFolders(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    // A failed is_directory skips only that entry, because the increment that follows overwrites
    // the error; a failed increment ends the listing with what was found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error)) {
            found.push_back(it->path());
        }
    }
    // Directory order is unspecified; sorting gives candidates the same order on each run, which
    // matters when two hives have equal times.
    std::sort(found.begin(), found.end());
    return found;
}

// The files of `folder` whose names end in `suffix`, sorted by name.
std::vector<fs::path> filesEndingIn(const fs::path& folder, std::string_view suffix) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().ends_with(suffix) && it->is_regular_file(error)) {
            found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<std::string> readSmallFile(const fs::path& file, std::uint64_t limit) {
    struct stat info{};
    // Checked before opening: a pipe could block the read, and an oversized file would be loaded
    // for nothing. The size is tested again after reading, since the file may have grown in
    // between.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > limit) {
        return std::nullopt;
    }
    auto text = readWholeFile(file);
    if (!text || text->size() > limit) {
        return std::nullopt;
    }
    return std::move(*text);
}

// Only the text is lowered, so a word containing a capital letter would never match.
bool containsIgnoringCase(std::string_view text, std::string_view lowerCaseWord) {
    return std::search(text.begin(), text.end(), lowerCaseWord.begin(), lowerCaseWord.end(),
                       [](char c, char lower) { return encoding::toAsciiLower(c) == lower; }) != text.end();
}

// The results are views into the text, which must outlive them. "a\nb\n" gives "a" and "b" with no
// empty line at the end; a "\r" stays on its line until trimmed() removes it.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        found.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return found;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A YAML scalar as Lutris writes a path: plain, or in single or double quotes; "~" is the home folder.
fs::path settingsPath(std::string_view value, const fs::path& home) {
    value = trimmed(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    if (value == "~" || value.starts_with("~/")) {
        // "~/Games/x" drops two characters and becomes home / "Games/x"; keeping the slash would
        // make the right side absolute and discard the home folder. For "~" alone the minimum is
        // 1, as substr(2) on one character would throw.
        return home / std::string(value.substr(std::min<std::size_t>(2, value.size())));
    }
    return fs::path(std::string(value));
}

// The "prefix:" values of Lutris's game settings (under their "game:" section).
std::vector<fs::path> lutrisPrefixes(const fs::path& home) {
    std::vector<fs::path> found;
    for (const fs::path& folder : {home / ".local/share/lutris/games", home / ".config/lutris/games"}) {
        for (const fs::path& file : filesEndingIn(folder, ".yml")) {
            const auto text = readSmallFile(file, maxSettingsFileSize);
            if (!text) {
                continue;
            }
            for (const std::string_view line : lines(*text)) {
                const std::string_view item = trimmed(line);
                // Only an indented key counts; a "prefix:" at the start of a line is outside any
                // section. Reading line.front() is fine because the match before it proves the
                // line is not empty.
                if (item.starts_with("prefix:") && line.front() == ' ') {
                    const fs::path prefix = settingsPath(item.substr(7), home);
                    if (prefix.is_absolute()) {
                        found.push_back(prefix);
                    }
                }
            }
        }
    }
    return found;
}

// Steam's libraries: the default folders, then those their libraryfolders.vdf lists ("path" "...").
std::vector<fs::path> steamLibraries(const fs::path& home) {
    std::vector<fs::path> libraries = {home / ".steam/steam", home / ".local/share/Steam",
                                       home / ".var/app/com.valvesoftware.Steam/.local/share/Steam"};
    // Fixed before the loop because the vector grows inside it: libraries found in a list are
    // added but not searched for further lists.
    const std::size_t defaults = libraries.size();
    for (std::size_t i = 0; i < defaults; ++i) {
        const auto text = readSmallFile(libraries[i] / "steamapps/libraryfolders.vdf", maxSettingsFileSize);
        if (!text) {
            continue;
        }
        for (const std::string_view line : lines(*text)) {
            const std::string_view item = trimmed(line);
            if (!item.starts_with("\"path\"")) {
                continue;
            }
            const std::string_view value = trimmed(item.substr(6));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                std::string path;
                // VDF escapes a backslash as two.
                for (std::size_t at = 1; at + 1 < value.size(); ++at) {
                    // The loop stays between the quotes, and the second bound keeps the closing
                    // quote from being taken as part of a pair. Two backslashes in the file add
                    // one to the path.
                    if (value[at] == '\\' && at + 2 < value.size() && value[at + 1] == '\\') {
                        ++at;
                    }
                    path += value[at];
                }
                if (fs::path(path).is_absolute()) {
                    libraries.emplace_back(path);
                }
            }
        }
    }
    return libraries;
}

// The folder's device and inode, so that one folder reached by two paths counts once.
std::optional<std::pair<dev_t, ino_t>> identity(const fs::path& folder) {
    struct stat info{};
    // stat follows symbolic links, so a linked Steam folder has the identity of its target. A
    // missing folder has none, which is how candidatePrefixes drops it.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return std::pair{info.st_dev, info.st_ino};
}

std::optional<std::int64_t> modificationTime(const fs::path& file) {
    struct stat info{};
    if (::stat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Nanoseconds since the epoch, so two hives written within the same second still compare
    // correctly. The seconds are widened to 64 bits before the multiplication.
    return std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// A Proton build keeps its Wine in a folder "files" (older builds: "dist") beside its script:
// ".../Proton 8.0/files/bin/wine". config_info names folders inside that one.
bool isProtonBuild(const fs::path& folder) {
    const fs::path name = folder.filename();
    if (name != "files" && name != "dist") {
        return false;
    }
    std::error_code error;
    return fs::exists(folder / "bin/wine", error) || fs::exists(folder / "bin/wine64", error);
}

// The Proton build `path` lies in: the deepest "files" or "dist" folder on it holding bin/wine.
// (Only the build's own folder tells; Steam's own path may hold "/share/" or "/files/" too.)
std::optional<fs::path> protonBuildOf(const fs::path& path) {
    for (fs::path folder = path.lexically_normal(); folder.has_relative_path();
         folder = folder.parent_path()) {
        if (!folder.has_filename()) {
            continue; // ".../fonts/" ends in an empty name
        }
        if (isProtonBuild(folder)) {
            return folder;
        }
    }
    return std::nullopt;
}

// The build's Wine when it is an executable file that starts and answers `--version`.
std::optional<std::string> runnableWine(const fs::path& build) {
    for (const char* name : {"bin/wine", "bin/wine64"}) {
        const fs::path wine = build / name;
        struct stat info{};
        if (::stat(wine.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(wine.c_str(), X_OK) != 0) {
            continue;
        }
        // A build made for another system (a missing interpreter or library) fails here.
        const auto status = runAndWait(SpawnCommand{wine.string(), {"--version"}, environmentWith({}), {}});
        if (status && *status == 0) {
            return wine.string();
        }
    }
    return std::nullopt;
}

// Says `text` on standard error once per run: the prefix is looked up at every registry opening
// and process start.
void sayOnce(const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::lock_guard guard(mutex);
    if (said.insert(text).second) {
        (void)std::fprintf(stderr, "%s\n", text.c_str());
    }
}

WinePrefix prefixAt(fs::path folder) {
    // A statement of its own, because as an argument next to std::move(folder) it might be
    // evaluated after the move.
    auto wine = protonWine(folder);
    return WinePrefix(std::move(folder), std::move(wine));
}

} // namespace

std::vector<fs::path> candidatePrefixes(const fs::path& home) {
    std::vector<fs::path> candidates = {home / ".wine"};
    const auto add = [&candidates](std::vector<fs::path> more) {
        candidates.insert(candidates.end(), std::make_move_iterator(more.begin()),
                          std::make_move_iterator(more.end()));
    };
    add(subFolders(home / "Games"));
    add(lutrisPrefixes(home));
    add(subFolders(home / ".local/share/bottles/bottles"));
    add(subFolders(home / ".var/app/com.usebottles.bottles/data/bottles/bottles"));
    for (const fs::path& library : steamLibraries(home)) {
        for (const fs::path& game : subFolders(library / "steamapps/compatdata")) {
            candidates.push_back(game / "pfx");
        }
    }
    // Each folder once, and only folders that are there.
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<fs::path> unique;
    for (fs::path& candidate : candidates) {
        // When two paths lead to one folder, the path added first is kept, so the order of the add
        // calls above decides which spelling is returned.
        if (const auto id = identity(candidate); id && seen.insert(*id).second) {
            unique.push_back(std::move(candidate));
        }
    }
    return unique;
}

bool holdsClient(const fs::path& prefix) {
    const auto text = readSmallFile(prefix / "user.reg", maxSearchedHiveSize);
    // Most hives hold no client at all: a look for its key's name spares them the parse.
    if (!text || !containsIgnoringCase(*text, "rage-mp")) {
        return false;
    }
    // The name may also occur in unrelated text of the hive, so a hit above proves nothing yet;
    // the parsed key and its value decide.
    const auto hive = WineHive::parse(*text);
    if (!hive) {
        return false;
    }
    const HiveValue* path = hive->findValue(u"Software\\RAGE-MP", u"rage_path");
    return path != nullptr &&
           (path->type == registry_type::string || path->type == registry_type::expandString) &&
           path->data.size() > 2; // more than the terminating NUL
}

std::optional<std::string> protonWine(const fs::path& prefix) {
    // WINEPREFIX may be written ".../pfx/".
    const fs::path folder = prefix.has_filename() ? prefix : prefix.parent_path();
    if (folder.filename() != "pfx") {
        return std::nullopt;
    }
    const fs::path configInfo = folder.parent_path() / "config_info";
    const auto text = readSmallFile(configInfo, maxSettingsFileSize);
    if (!text) {
        return std::nullopt;
    }
    // The version comes first, then folders of the build ("…/files/share/fonts/", "…/files/lib/").
    std::vector<fs::path> builds;
    for (const std::string_view line : lines(*text)) {
        const std::string_view path = trimmed(line);
        if (!path.starts_with('/')) {
            continue;
        }
        if (auto build = protonBuildOf(fs::path(std::string(path)));
            build && std::find(builds.begin(), builds.end(), *build) == builds.end()) {
            builds.push_back(std::move(*build));
        }
    }
    for (const fs::path& build : builds) {
        if (auto wine = runnableWine(build)) {
            return wine;
        }
    }
    if (builds.empty()) {
        sayOnce(configInfo.string() + " names no Proton Wine; the system's Wine serves this prefix");
    } else {
        sayOnce(configInfo.string() + ": the Wine of " + builds.front().string() +
                " does not run; the system's Wine serves this prefix");
    }
    return std::nullopt;
}

WinePrefix findClientPrefix(const PrefixSearch& search) {
    if (search.winePrefixVariable && !search.winePrefixVariable->empty()) {
        // Taken as given: neither the folder's existence nor the client's key is checked, so the
        // user's choice is not overruled by the search.
        return prefixAt(*search.winePrefixVariable);
    }
    // With an empty home the paths below would be relative and point into the working directory.
    if (search.home.empty()) {
        return WinePrefix(fs::path());
    }
    std::optional<fs::path> chosen;
    std::int64_t newest = 0;
    for (fs::path& candidate : candidatePrefixes(search.home)) {
        if (!holdsClient(candidate)) {
            continue;
        }
        const auto written = modificationTime(candidate / "user.reg");
        // The first hive is accepted whatever its time, so the starting 0 is never compared. Later
        // ones must be strictly newer: with times 5, 9 and 9, the second candidate is chosen. A
        // hive that vanished since holdsClient read it has no time and is skipped.
        if (written && (!chosen || *written > newest)) {
            chosen = std::move(candidate);
            newest = *written;
        }
    }
    return prefixAt(chosen.value_or(search.home / ".wine"));
}

// An unset WINEPREFIX leaves the optional empty and a set but empty one is passed on as "", and
// findClientPrefix treats both alike. An unknown home folder becomes an empty path, which it also
// handles.
WinePrefix clientPrefix() {
    PrefixSearch search;
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr) {
        search.winePrefixVariable = prefix;
    }
    search.home = homeFolder().value_or(fs::path());
    return findClientPrefix(search);
}

} // namespace launcher::platform
