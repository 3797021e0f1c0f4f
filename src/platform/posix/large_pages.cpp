#include "platform/large_pages.hpp"

#include <cstdint>
#include <sys/mman.h>

namespace launcher::platform {

void preferLargePages(void* start, std::size_t size) {
    // Transparent huge pages cover whole 2 MiB-aligned stretches of the range.
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t begin = (first + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (first + size) & ~(hugePage - 1);
    if (begin < end) {
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // a hint only
    }
}

} // namespace launcher::platform
