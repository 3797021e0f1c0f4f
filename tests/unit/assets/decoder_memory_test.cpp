#include "assets/decoder_memory.hpp"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace launcher::assets {
namespace {

struct Held {
    std::uint8_t* bytes;
    std::size_t size;
    std::uint8_t mark;
};

void fill(const Held& held) {
    std::memset(held.bytes, held.mark, held.size);
}

bool intact(const Held& held) {
    for (std::size_t i = 0; i < held.size; ++i) {
        if (held.bytes[i] != held.mark) {
            return false;
        }
    }
    return true;
}

// Kept blocks are handed out again: whatever is reused, every block in use is as large as asked
// and shares no byte with another one in use.
TEST(DecoderMemory, BlocksInUseAreLargeEnoughAndApart) {
    const std::vector<std::vector<std::size_t>> rounds = {
        {100 << 10, 20 << 10, 300 << 10, 16 << 10, 3 << 20, 64 << 10, 12},
        {64 << 10, 64 << 10, 64 << 10, 17 << 10},
        {200 << 10, 90 << 10, (16 << 10) - 1, 1 << 20, (1 << 20) + 1},
        {300 << 10, 100 << 10, 20 << 10},
    };
    std::uint8_t mark = 1;
    for (const auto& sizes : rounds) {
        std::vector<Held> held;
        for (const std::size_t size : sizes) {
            auto* bytes = static_cast<std::uint8_t*>(allocateDecoderMemory(nullptr, size));
            ASSERT_NE(bytes, nullptr);
            held.push_back({bytes, size, mark++});
            fill(held.back());
        }
        for (const Held& block : held) {
            EXPECT_TRUE(intact(block)) << block.size;
            releaseDecoderMemory(nullptr, block.bytes);
        }
    }
    releaseDecoderMemory(nullptr, nullptr);
}

} // namespace
} // namespace launcher::assets
