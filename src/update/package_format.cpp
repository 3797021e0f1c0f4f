/*
 * Tells a package's format from its leading bytes alone; what follows them is not examined. A
 * prefix read by fileStart can go straight to recognisePackage, and windowsPackageName words the
 * result. The functions share no state.
 */
#include "update/package_format.hpp"

#include "encoding/utf8.hpp"

#include <algorithm>
#include <array>
#include <fstream>

namespace launcher::update {

namespace {

template <std::size_t N>
bool startsWith(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& prefix) {
    // The size test must come first: std::equal reads N bytes of the input, so a shorter or empty
    // one would be read past its end.
    return bytes.size() >= N && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

} // namespace

std::expected<PackageFormat, UpdaterError> recognisePackage(std::span<const std::uint8_t> bytes) {
    constexpr std::array<std::array<std::uint8_t, 4>, 3> zipHeaders = {{
        {0x50, 0x4B, 0x03, 0x04},
        {0x50, 0x4B, 0x05, 0x06},
        {0x50, 0x4B, 0x07, 0x08},
    }};
    // Bytes three and four are 30 30, which match none of zipHeaders, so this prefix needs its own
    // test.
    constexpr std::array<std::uint8_t, 8> spannedZip = {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04};
    constexpr std::array<std::uint8_t, 2> executable = {'M', 'Z'};
    constexpr std::array<std::uint8_t, 8> compoundFile = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

    if (std::any_of(zipHeaders.begin(), zipHeaders.end(),
                    [&](const auto& h) { return startsWith(bytes, h); }) ||
        startsWith(bytes, spannedZip)) {
        return PackageFormat::Zip;
    }
    if (startsWith(bytes, executable)) {
        return PackageFormat::Nsis;
    }
    if (startsWith(bytes, compoundFile)) {
        return PackageFormat::Msi;
    }
    return std::unexpected(UpdaterError::invalidFormat());
}

std::expected<std::vector<std::uint8_t>, UpdaterError> fileStart(const std::filesystem::path& file,
                                                                 std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> start(count);
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    // A file shorter than `count` sets eofbit and failbit but not badbit, so it passes; a failed
    // open sets only failbit, hence the is_open test.
    if (in.bad() || !in.is_open()) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::Io, "failed to read " + encoding::pathToUtf8(file)});
    }
    // Drops the zero padding: a 3-byte file read with count 8 yields 3 bytes.
    start.resize(static_cast<std::size_t>(in.gcount()));
    return start;
}

std::string_view windowsPackageName(PackageFormat format) {
    switch (format) {
    case PackageFormat::Zip:
        return "a ZIP archive";
    case PackageFormat::Nsis:
        return "an NSIS installer";
    case PackageFormat::Msi:
        return "an MSI package";
    }
    return "a Windows package";
}

} // namespace launcher::update
