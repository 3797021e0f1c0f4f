#pragma once

#include <filesystem>

namespace launcher::test {

// A new folder under the system's temporary directory, removed with its content at the end. On
// Windows its name holds a blank and Cyrillic letters, so that paths through it test more than
// ASCII.
class TempDir {
public:
    TempDir();
    ~TempDir();

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace launcher::test
