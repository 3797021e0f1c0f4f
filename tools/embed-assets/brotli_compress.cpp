/*
 * Compresses a whole buffer in one call, using a worst-case output buffer that is trimmed
 * afterwards.
 */
#include "brotli_compress.hpp"

#include <brotli/encode.h>
#include <cstdint>
#include <stdexcept>

namespace launcher::embed {

std::string brotliCompress(std::string_view plain) {
    // A result of 0 means the bound does not fit in size_t. Otherwise size goes into the encoder
    // as the capacity and comes back as the length actually written.
    std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
    if (size == 0) {
        throw std::runtime_error("file too large to compress");
    }
    std::string compressed(size, '\0');
    const BROTLI_BOOL ok =
        BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, plain.size(),
                              reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                              reinterpret_cast<std::uint8_t*>(compressed.data()));
    if (ok != BROTLI_TRUE) {
        throw std::runtime_error("Brotli compression failed");
    }
    compressed.resize(size);
    return compressed;
}

} // namespace launcher::embed
