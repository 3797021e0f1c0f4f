// One file of an embedded page as the build stores it.
#pragma once

#include <cstddef>
#include <string_view>

namespace launcher::assets {

// `key` is the file's path below the embedded folder: leading "/", "/" between segments,
// case-sensitive. `compressed` is the file's Brotli stream (RFC 7932). `plainSize` is what the
// build measured before compressing; it only sizes the first buffer, so a wrong value costs time
// or memory, never correctness.
struct StoredAsset {
    std::string_view key;
    std::string_view compressed;
    std::size_t plainSize = 0;
};

} // namespace launcher::assets
