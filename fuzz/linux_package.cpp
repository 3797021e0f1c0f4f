// The Linux update package read from its file: whatever the bytes, the reader ends with the
// program's bytes or a refusal, never writes anything, never gives more than its limit, and gives
// the same answer twice.
#include "fuzz_check.hpp"
#include "scratch_folder.hpp"
#include "update/posix/executable_archive.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Content = std::expected<std::vector<std::uint8_t>, launcher::update::UpdaterError>;

// The program's content as the reader hands it over, holes as zeros.
Content readProgram(const fs::path& package, std::uint64_t limit) {
    std::vector<std::uint8_t> content;
    auto read = launcher::update::extractExecutable(
        package, "tarvel-launcher", limit,
        [&](std::span<const std::uint8_t> block,
            std::uint64_t offset) -> std::expected<void, launcher::update::UpdaterError> {
            FUZZ_CHECK(offset + block.size() <= limit);
            content.resize(std::max<std::size_t>(content.size(), offset + block.size()));
            std::copy(block.begin(), block.end(), content.begin() + static_cast<std::ptrdiff_t>(offset));
            return {};
        });
    if (!read) {
        return std::unexpected(read.error());
    }
    return content;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t limit = 1 << 20;
    static const ScratchFolder scratch("fuzz-linux-package");
    const fs::path package = scratch.path() / "package.tar.gz";
    std::ofstream(package, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto first = readProgram(package, limit);
    const auto second = readProgram(package, limit);
    FUZZ_CHECK(first.has_value() == second.has_value());
    if (first) {
        FUZZ_CHECK(first->size() <= limit);
        FUZZ_CHECK(*first == *second);
        (void)launcher::update::isProgramLike(*first, std::span(data, size));
    } else {
        FUZZ_CHECK(first.error().message == second.error().message);
    }
    // Nothing was written beside the package.
    FUZZ_CHECK(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()) == 1);
    return 0;
}
