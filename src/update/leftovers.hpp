// What runs that died left of their updates, removed at the next start. Only what is provably
// ours and provably abandoned goes: our names, in our folders, held by no live run.
#pragma once

#include <filesystem>
#include <string_view>

namespace launcher::update {

// The update folders in `tempDir` ("<appName>-<version>-updater-XXXXXX") whose download never
// completed: this user's, claimed by no live run, and holding no installer (an installer that was
// handed over may still be running, and starts the launcher again itself).
void removeAbandonedUpdateFolders(const std::filesystem::path& tempDir, std::string_view appName);

// Linux: the half-written replacements of the program beside it (".NAME.XXXXXX") that no live run
// holds; the previous version kept there during a hand-over (".NAME.previous") is not one of them.
// Windows: the launcher writes nothing beside its program.
void removeAbandonedReplacementsOf(const std::filesystem::path& executable);

// Called once this run has shown its window, which shows that the program in place works. Linux:
// the previous version kept beside it for the hand-over is removed, which tells the old launcher
// that the new version has started. Windows: nothing is kept.
void releasePreviousVersion(const std::filesystem::path& executable);

} // namespace launcher::update
