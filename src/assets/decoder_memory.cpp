#include "assets/decoder_memory.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <utility>

namespace launcher::assets {
namespace {

// Blocks below this go to the heap as they are; above the upper bound they are not kept.
constexpr std::size_t smallestKept = std::size_t{16} << 10;
constexpr std::size_t largestKept = std::size_t{1} << 20;
// Each block starts with its size, and the caller's part stays suitably aligned.
constexpr std::size_t headerSize = alignof(std::max_align_t);

struct Block {
    void* start = nullptr;
    std::size_t size = 0;
};

class KeptBlocks {
public:
    KeptBlocks() = default;
    KeptBlocks(const KeptBlocks&) = delete;
    KeptBlocks& operator=(const KeptBlocks&) = delete;
    ~KeptBlocks() {
        for (const Block& block : m_blocks) {
            std::free(block.start);
        }
    }

    // The smallest kept block that holds `size` bytes, or nothing.
    Block take(std::size_t size) {
        Block* best = nullptr;
        for (Block& block : m_blocks) {
            if (block.start != nullptr && block.size >= size &&
                (best == nullptr || block.size < best->size)) {
                best = &block;
            }
        }
        if (best == nullptr) {
            return {};
        }
        return std::exchange(*best, Block{});
    }

    // Keeps the block in place of a smaller one (or an empty place); frees whatever is not kept.
    void give(Block block) {
        Block* smallest = &*std::ranges::min_element(m_blocks, {}, &Block::size);
        if (smallest->size < block.size) {
            std::swap(*smallest, block);
        }
        std::free(block.start);
    }

private:
    std::array<Block, 2> m_blocks{};
};

thread_local KeptBlocks keptBlocks;

} // namespace

void* allocateDecoderMemory(void* /*opaque*/, std::size_t size) {
    Block block;
    if (size >= smallestKept && size <= largestKept) {
        block = keptBlocks.take(size);
    }
    if (block.start == nullptr) {
        block = {std::malloc(headerSize + size), size};
        if (block.start == nullptr) {
            return nullptr; // the decoder reports it as an error
        }
    }
    *static_cast<std::size_t*>(block.start) = block.size;
    return static_cast<char*>(block.start) + headerSize;
}

void releaseDecoderMemory(void* /*opaque*/, void* address) {
    if (address == nullptr) {
        return;
    }
    void* start = static_cast<char*>(address) - headerSize;
    const std::size_t size = *static_cast<const std::size_t*>(start);
    if (size >= smallestKept && size <= largestKept) {
        keptBlocks.give({start, size});
        return;
    }
    std::free(start);
}

} // namespace launcher::assets
