// Content-type sniffing and the suffix table: a known type for every file, decided by a prefix of
// its bytes, and SVG by its name alone.
#include "assets/content_type.hpp"

#include "fuzz_check.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace {

// Splits the input into a path and a file's bytes, then asks for the type by bytes, by suffix and
// by both together. The combined answer is checked against the two separate ones, and each answer
// given must be in this table, so a type newly returned by the code under test has to be added
// here.
constexpr std::array knownTypes{
    std::string_view{"text/css"},
    std::string_view{"text/csv"},
    std::string_view{"text/html"},
    std::string_view{"image/vnd.microsoft.icon"},
    std::string_view{"text/javascript"},
    std::string_view{"application/json"},
    std::string_view{"application/ld+json"},
    std::string_view{"video/mp4"},
    std::string_view{"application/octet-stream"},
    std::string_view{"application/rtf"},
    std::string_view{"image/svg+xml"},
    std::string_view{"text/plain"},
    std::string_view{"application/font-woff"},
    std::string_view{"image/png"},
    std::string_view{"image/jpeg"},
    std::string_view{"image/gif"},
    std::string_view{"image/x-icon"},
    std::string_view{"application/pdf"},
    std::string_view{"application/zip"},
    std::string_view{"image/webp"},
};

// Compares whole strings, so a type carrying a parameter such as "; charset=utf-8" would not count
// as known.
bool isKnown(std::string_view type) {
    return std::ranges::find(knownTypes, type) != knownTypes.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string path = input.ConsumeRandomLengthString(64);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    const auto sniffed = launcher::assets::sniffContentType(bytes);
    // An empty result means no signature was recognised. The tail appended below is given its
    // length, 3, because it contains a zero byte that would otherwise end it after the newline.
    if (sniffed) {
        FUZZ_CHECK(isKnown(*sniffed));
        // A recognised signature stays recognised whatever follows it.
        FUZZ_CHECK(launcher::assets::sniffContentType(bytes + std::string("\n\0\xff", 3)) == sniffed);
    }
    const std::string_view bySuffix = launcher::assets::contentTypeForSuffix(path);
    FUZZ_CHECK(isKnown(bySuffix));
    const std::string_view type = launcher::assets::assetContentType(path, bytes);
    FUZZ_CHECK(isKnown(type));
    // The suffix test is case-sensitive and comes first: "a.svg" stays SVG even if its bytes sniff
    // as image/png, while "a.css" with those bytes must be image/png.
    if (path.ends_with(".svg")) {
        FUZZ_CHECK(type == "image/svg+xml");
    } else {
        FUZZ_CHECK(type == (sniffed ? *sniffed : bySuffix));
    }
    return 0;
}
