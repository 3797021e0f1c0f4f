#include "platform/folder_claim.hpp"

#include <utility>

namespace launcher::platform {

FolderClaim::FolderClaim(FolderClaim&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

FolderClaim& FolderClaim::operator=(FolderClaim&& other) noexcept {
    if (this != &other) {
        release();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

FolderClaim::~FolderClaim() {
    release();
}

} // namespace launcher::platform
