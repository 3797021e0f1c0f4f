// A log file of bounded size: when the next line would take it past its bound, the file becomes
// the one older file kept (NAME.1, replacing the one before) and a new file begins. Any failure
// (a folder that cannot be made, a full disk, a read-only folder) ends the log quietly: what was
// written stays, nothing more is tried.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace launcher::runtime {

class LogFile {
public:
    static constexpr std::uintmax_t defaultBound = std::uintmax_t{1} << 20;

    explicit LogFile(std::filesystem::path file, std::uintmax_t bound = defaultBound);

    // Appends the line and a line end; the folder and the file are made on the first line.
    void write(std::string_view line);

    // The file the lines before the current file's went to.
    static std::filesystem::path olderFile(const std::filesystem::path& file);

private:
    bool open();
    bool rotate();

    std::filesystem::path m_file;
    std::uintmax_t m_bound;
    std::ofstream m_out;
    std::uintmax_t m_size = 0;
    bool m_broken = false;
};

} // namespace launcher::runtime
