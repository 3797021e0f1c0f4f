// Removing what an update wrote and no longer needs, quietly: a file or folder already gone, or
// one the system will not remove, is no reason to fail an update that is failing already.
#pragma once

#include <filesystem>

namespace launcher::update {

void discardFile(const std::filesystem::path& file);

// Removes the folder only when it is empty.
void discardEmptyFolder(const std::filesystem::path& folder);

} // namespace launcher::update
