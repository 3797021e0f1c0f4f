// What the check and the download put on the wire and read back from it, independent of the
// HTTP client that carries them.
#pragma once

#include "update/self_updater.hpp"
#include "update/updater_error.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launcher::update {

inline constexpr std::string_view manifestMediaType = "application/json";
inline constexpr std::string_view packageMediaType = "application/octet-stream";

// The product token sent as User-Agent on the check and the download.
std::string updaterUserAgent();

// The extra headers, then Accept: `mediaType` unless they already hold an Accept header (names
// compare without regard to case).
HeaderList requestHeaders(const HeaderList& extra, std::string_view mediaType);

// "Download request failed with status: 404 Not Found": the reason phrase by the names before
// RFC 9110 ("413 Payload Too Large"), or "<unknown status code>".
UpdaterError downloadStatusError(unsigned status);

inline constexpr std::size_t mebibyte = std::size_t{1024} * 1024;

// A manifest body larger than this ends the check: a feed that never stops must not exhaust memory.
inline constexpr std::size_t maxManifestSize = 4 * mebibyte;

// A package is never allowed to grow past this: a server that never stops must not fill the disk.
inline constexpr std::uint64_t maxPackageSize = std::uint64_t{1024} * mebibyte;

// An error when a manifest body of `received` bytes cannot take `piece` more.
std::optional<UpdaterError> manifestGrowthError(std::size_t received, std::size_t piece);

// An error when the announced package size is beyond what is ever accepted.
std::optional<UpdaterError> announcedSizeError(std::optional<std::uint64_t> total);

// An error when a package of `received` bytes cannot take `piece` more: never past its announced
// size, and never past maxPackageSize.
std::optional<UpdaterError> packageGrowthError(std::uint64_t received, std::size_t piece,
                                               std::optional<std::uint64_t> total);

// "downloaded 24576 from Some(1048576)" or "downloaded 24576 from None", without the line feed.
std::string progressLine(std::uint64_t downloaded, std::optional<std::uint64_t> total);

} // namespace launcher::update
