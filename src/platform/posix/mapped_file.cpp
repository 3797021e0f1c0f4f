#include "platform/mapped_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace launcher::platform {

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
