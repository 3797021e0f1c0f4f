// A verified package as the download leaves it: its file in a new update folder.
#pragma once

#include "update/downloaded_package.hpp"
#include "update/installer_preparation.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>

namespace launcher::update::test {

inline DownloadedPackage packageOnDisk(const std::filesystem::path& tempDir,
                                       std::span<const std::uint8_t> bytes) {
    const auto folder = createUpdaterFolder(tempDir, "Tarvel-Launcher", "1.0.2");
    if (!folder) {
        throw std::runtime_error(folder.error().message);
    }
    const std::filesystem::path file = packageFile(*folder, "Tarvel-Launcher", "1.0.2");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return {file, bytes.size()};
}

} // namespace launcher::update::test
