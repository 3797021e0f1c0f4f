#include "platform/large_pages.hpp"

#include <cstdint>
#include <sys/mman.h>

namespace launcher::platform {

void preferLargePages(void* start, std::size_t size) {
    // Transparent huge pages cover whole 2 MiB-aligned stretches of the range.
    constexpr std::size_t hugePage = std::size_t{2} << 20;
    const std::size_t lead = (hugePage - reinterpret_cast<std::uintptr_t>(start) % hugePage) % hugePage;
    if (size <= lead) {
        return;
    }
    const std::size_t length = (size - lead) / hugePage * hugePage;
    if (length > 0) {
        (void)madvise(static_cast<char*>(start) + lead, length, MADV_HUGEPAGE); // a hint only
    }
}

} // namespace launcher::platform
