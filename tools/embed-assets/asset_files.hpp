// The files of a folder as the embedder reads them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher::embed {

struct AssetFile {
    std::string key; // "/" + path relative to the folder, "/" between segments
    std::filesystem::path path;
};

struct FolderContents {
    std::vector<AssetFile> files;               // sorted by key
    std::vector<std::filesystem::path> folders; // the folder itself and every folder below it
};

// Every regular file below `root` (symbolic links followed). Throws when `root` is not a folder.
FolderContents listAssetFiles(const std::filesystem::path& root);

std::string readFile(const std::filesystem::path& path);

} // namespace launcher::embed
