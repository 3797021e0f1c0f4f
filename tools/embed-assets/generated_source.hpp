// Writing the generated C++ table, its header and the build's dependency file.
#pragma once

#include "asset_files.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::embed {

struct CompressedFile {
    std::string key;
    std::string compressed;
    std::size_t plainSize = 0;
};

// A C++ string literal (quotes included) holding exactly `bytes`, split over lines of moderate
// length. Octal escapes with three digits never swallow a following digit, unlike hex escapes.
std::string cppStringLiteral(std::string_view bytes, std::string_view indent);

// The source defining `std::span<const StoredAsset> <function>()` in launcher::assets.
std::string tableSource(const std::vector<CompressedFile>& files, std::string_view function,
                        std::string_view headerName);

// The header declaring that function.
std::string tableHeader(std::string_view function);

// A Make-style dependency file: `target` depends on every file and every folder (a folder's time
// changes when an entry is added or removed, so new files are noticed too).
std::string dependencyFile(const std::filesystem::path& target, const FolderContents& contents);

// Writes `text` unless the file already holds it, so an unchanged table compiles nothing again.
void writeIfChanged(const std::filesystem::path& path, std::string_view text);

} // namespace launcher::embed
