#include "assets/asset_store.hpp"

#include "assets/decoder_memory.hpp"

#include <algorithm>
#include <brotli/decode.h>
#include <cstdint>
#include <memory>

namespace launcher::assets {
namespace {

// A hint larger than this is not trusted for the first allocation; the buffer grows as needed.
constexpr std::size_t maxFirstBuffer = std::size_t{64} << 20;

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

} // namespace

std::optional<std::string> brotliDecompress(std::string_view compressed, std::size_t sizeHint) {
    const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder{
        BrotliDecoderCreateInstance(allocateDecoderMemory, releaseDecoderMemory, nullptr)};
    if (!decoder) {
        return std::nullopt;
    }
    std::string plain;
    // One byte past the hint lets a correct hint finish without growing the buffer once more.
    plain.resize(std::max<std::size_t>({std::min(sizeHint, maxFirstBuffer) + 1, compressed.size() * 2, 256}));

    std::size_t availableIn = compressed.size();
    auto nextIn = reinterpret_cast<const std::uint8_t*>(compressed.data());
    std::size_t written = 0;
    for (;;) {
        std::size_t availableOut = plain.size() - written;
        auto nextOut = reinterpret_cast<std::uint8_t*>(plain.data() + written);
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn,
                                                                         &availableOut, &nextOut, nullptr);
        written = plain.size() - availableOut;
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            if (availableIn != 0) {
                return std::nullopt; // bytes after the end of the stream
            }
            plain.resize(written);
            return plain;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            plain.resize(plain.size() * 2);
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: // the stream is cut short
        case BROTLI_DECODER_RESULT_ERROR:
        default:
            return std::nullopt;
        }
    }
}

AssetStore::AssetStore(std::span<const StoredAsset> assets) {
    m_entries.reserve(assets.size());
    for (const StoredAsset& asset : assets) {
        m_entries.try_emplace(asset.key, &asset);
    }
}

std::optional<std::string> AssetStore::read(std::string_view key) const {
    const auto entry = m_entries.find(key);
    if (entry == m_entries.end()) {
        return std::nullopt;
    }
    return brotliDecompress(entry->second->compressed, entry->second->plainSize);
}

} // namespace launcher::assets
