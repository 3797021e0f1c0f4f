/*
 * Lists a folder tree as sorted asset keys with their paths, and reads single files whole as raw
 * bytes. Failures are thrown as exceptions that name the path concerned.
 */
#include "asset_files.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace launcher::embed {

FolderContents listAssetFiles(const fs::path& root) {
    if (!fs::is_directory(root)) {
        throw std::runtime_error("not a folder: " + root.string());
    }
    FolderContents contents;
    contents.folders.push_back(root);
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink)) {
        if (entry.is_directory()) {
            contents.folders.push_back(entry.path());
        } else if (entry.is_regular_file()) {
            // For root web, the file web/css/a.css gets the key /css/a.css; generic_string
            // supplies forward slashes on every platform.
            contents.files.push_back(
                {"/" + entry.path().lexically_relative(root).generic_string(), entry.path()});
        }
    }
    // Directory iteration has no specified order, so sorting keeps the generated output the same
    // from run to run.
    std::ranges::sort(contents.files, {}, &AssetFile::key);
    std::ranges::sort(contents.folders);
    return contents;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string());
    }
    std::string bytes{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
    if (in.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return bytes;
}

} // namespace launcher::embed
