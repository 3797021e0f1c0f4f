// The lock a live run holds on a file or folder of its own, so that a sweep of what dead runs left
// can tell the two apart: an flock, which the kernel drops when its holder ends.
#pragma once

#include <cstdint>
#include <filesystem>

namespace launcher::platform {

enum class NameLock : std::uint8_t {
    Held,        // locked, and the name leads to the locked file
    Taken,       // another holds it, or the name no longer leads to it (a sweep removed it)
    Unsupported, // the file system has no such locks; the name leads to it
};

// Locks the open file or folder `fd` that `path` names, without waiting.
NameLock lockByName(int fd, const std::filesystem::path& path);

} // namespace launcher::platform
