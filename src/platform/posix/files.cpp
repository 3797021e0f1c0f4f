#include "platform/files.hpp"

#include "platform/posix/home_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace launcher::platform {

namespace {

// $VARIABLE, else `fallback` under the home folder, joined with the identifier. A relative value is
// invalid and ignored, as the XDG base directory rules say.
std::expected<std::filesystem::path, std::string>
userFolder(std::string_view identifier, const char* variable, const std::filesystem::path& fallback) {
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find('/') != std::string_view::npos) {
        return std::unexpected("not a folder name: " + std::string(identifier));
    }
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
        return std::filesystem::path(value) / identifier;
    }
    const auto home = homeFolder();
    if (!home) {
        return std::unexpected("no home folder");
    }
    return *home / fallback / identifier;
}

} // namespace

std::expected<std::filesystem::path, std::string> applicationDataFolder(std::string_view identifier) {
    return userFolder(identifier, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::expected<std::filesystem::path, std::string> applicationStateFolder(std::string_view identifier) {
    return userFolder(identifier, "XDG_STATE_HOME", std::filesystem::path(".local") / "state");
}

std::expected<std::filesystem::path, std::string> temporaryDirectory() {
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    if (error) {
        return std::unexpected(error.message());
    }
    return folder;
}

bool folderWritable(const std::filesystem::path& folder) {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void createPrivateFile(const std::filesystem::path& file) {
    if (const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) {
        close(fd);
    }
}

std::expected<MappedFile, std::string> MappedFile::open(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(std::string(std::strerror(errno)));
    }
    struct stat info{};
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        close(fd);
        return std::unexpected(std::string(std::strerror(error)));
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) {
        close(fd);
        return MappedFile(nullptr, 0); // no mapping can be empty
    }
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    const int error = errno;
    close(fd); // the mapping keeps the file
    if (view == MAP_FAILED) {
        return std::unexpected(std::string(std::strerror(error)));
    }
    // Read once from start to end: the system may read ahead and drop pages already read.
    (void)madvise(view, size, MADV_SEQUENTIAL);
    return MappedFile(view, size);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_view(std::exchange(other.m_view, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        if (m_view != nullptr) {
            munmap(m_view, m_size);
        }
        m_view = std::exchange(other.m_view, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    if (m_view != nullptr) {
        munmap(m_view, m_size);
    }
}

} // namespace launcher::platform
