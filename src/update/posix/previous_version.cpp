/*
 * Keeps, restores and drops a second copy of the program's file under a hidden name in the same
 * folder. keepPreviousVersion() must run before the new file is renamed over the program;
 * afterwards either restorePreviousVersion() or releasePreviousVersion() ends the kept name.
 */
#include "update/posix/previous_version.hpp"

#include "platform/posix/file_replacement.hpp"
#include "update/leftovers.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace launcher::update {

std::filesystem::path previousVersionPath(const std::filesystem::path& executable) {
    // Appended, not built with operator+: GCC 12 warns falsely of overlapping copies there (-Wrestrict).
    std::string name = ".";
    // For example, /opt/app/game gives /opt/app/.game.previous.
    name.append(executable.filename().string()).append(".previous");
    return executable.parent_path() / name;
}

std::expected<void, std::string> keepPreviousVersion(const std::filesystem::path& executable) {
    const std::filesystem::path kept = previousVersionPath(executable);
    std::error_code error;
    // link() refuses an existing name. An error here is ignored, as a name left behind makes
    // link() fail with EEXIST, which is reported below.
    std::filesystem::remove(kept, error);
    if (::link(executable.c_str(), kept.c_str()) == 0) {
        return {};
    }
    // Saved at once, before other calls can change errno. Only errors meaning that no link can be
    // made here lead to the copy.
    const int linkError = errno;
    if (linkError != EPERM && linkError != EXDEV && linkError != EMLINK && linkError != ENOTSUP) {
        return std::unexpected("keep " + executable.string() + " as " + kept.string() + ": " +
                               std::strerror(linkError));
    }
    std::filesystem::copy_file(executable, kept, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        return std::unexpected("copy " + executable.string() + " to " + kept.string() + ": " +
                               error.message());
    }
    return {};
}

std::expected<void, std::string> restorePreviousVersion(const std::filesystem::path& executable) {
    if (::rename(previousVersionPath(executable).c_str(), executable.c_str()) != 0) {
        return std::unexpected(std::string(std::strerror(errno)));
    }
    return {};
}

// A missing file is no error. startNewVersion() takes the disappearance of this name as the sign
// that the new version has shown its window.
void releasePreviousVersion(const std::filesystem::path& executable) {
    std::error_code ignored;
    std::filesystem::remove(previousVersionPath(executable), ignored);
}

void removeAbandonedReplacementsOf(const std::filesystem::path& executable) {
    platform::FileReplacement::removeAbandoned(executable);
}

} // namespace launcher::update
