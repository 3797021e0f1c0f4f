// The Linux update package read from memory: whatever the bytes, the reader ends with the program's
// bytes or a refusal, never writes anything, never gives more than its limit, and gives the same
// answer twice.
#include "fuzz_check.hpp"
#include "update/posix/executable_archive.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t limit = 1 << 20;
    const std::span<const std::uint8_t> package(data, size);
    const auto first = launcher::update::executableFromArchive(package, "tarvel-launcher", limit);
    const auto second = launcher::update::executableFromArchive(package, "tarvel-launcher", limit);
    FUZZ_CHECK(first.has_value() == second.has_value());
    if (first) {
        FUZZ_CHECK(first->size() <= limit);
        FUZZ_CHECK(*first == *second);
        (void)launcher::update::isProgramLike(*first, package);
    } else {
        FUZZ_CHECK(first.error().message == second.error().message);
    }
    return 0;
}
