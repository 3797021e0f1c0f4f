// Files that hold the user's credentials.
#pragma once

#include <filesystem>

namespace launcher::platform {

// Creates `file` empty, readable and writable by its owner only, unless it exists; an existing
// file keeps its content and its access rights. Best effort: a failure shows later, when the file
// is read or written.
void createPrivateFile(const std::filesystem::path& file);

} // namespace launcher::platform
