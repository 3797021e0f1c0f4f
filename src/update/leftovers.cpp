#include "update/leftovers.hpp"

#include "encoding/text.hpp"
#include "encoding/utf8.hpp"
#include "platform/folder_claim.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace launcher::update {
namespace {

bool isAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "<appName>-<version>-updater-" and six letters or digits, as createUpdaterFolder names them.
bool isUpdateFolderName(std::string_view name, std::string_view appName) {
    constexpr std::string_view marker = "-updater-";
    constexpr std::size_t randomLength = 6;
    if (!name.starts_with(appName) || name.size() <= appName.size() + 1 + marker.size() + randomLength ||
        name[appName.size()] != '-') {
        return false;
    }
    const std::string_view random = name.substr(name.size() - randomLength);
    const std::string_view rest = name.substr(0, name.size() - randomLength);
    if (!rest.ends_with(marker) || !std::all_of(random.begin(), random.end(), isAsciiAlphanumeric)) {
        return false;
    }
    const std::string_view version =
        rest.substr(appName.size() + 1, rest.size() - appName.size() - 1 - marker.size());
    return !version.empty() && std::all_of(version.begin(), version.end(), [](char c) {
        return isAsciiAlphanumeric(c) || c == '.' || c == '-' || c == '+';
    });
}

// Whether an installer is among the folder's entries: the installer of a hand-over may still be
// running.
bool holdsInstaller(const std::vector<std::filesystem::path>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const std::filesystem::path& name) {
        const std::string extension = encoding::toAsciiLower(encoding::pathToUtf8(name.extension()));
        return extension == ".exe" || extension == ".msi";
    });
}

} // namespace

void removeAbandonedUpdateFolders(const std::filesystem::path& tempDir, std::string_view appName) {
    std::error_code error;
    std::filesystem::directory_iterator entries(tempDir, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path& folder = entries->path();
        if (!isUpdateFolderName(encoding::pathToUtf8(folder.filename()), appName)) {
            continue;
        }
        // Held while its content goes, so that no run takes it up meanwhile; the empty folder goes
        // last, unclaimed (on Windows no handle may be open on a folder that is removed).
        std::optional<platform::FolderClaim> claim = platform::FolderClaim::claimAbandoned(folder);
        const auto content = claim ? claim->entries(folder) : std::nullopt;
        if (!content || holdsInstaller(*content)) {
            continue;
        }
        std::error_code ignored;
        for (const std::filesystem::path& name : *content) {
            std::filesystem::remove_all(folder / name, ignored);
        }
        claim->release();
        std::filesystem::remove(folder, ignored);
    }
}

} // namespace launcher::update
