// A downloaded package whose signature has been verified, in its file in the update's folder.
#pragma once

#include <cstdint>
#include <filesystem>

namespace launcher::update {

struct DownloadedPackage {
    std::filesystem::path file;
    std::uint64_t size = 0;
};

} // namespace launcher::update
