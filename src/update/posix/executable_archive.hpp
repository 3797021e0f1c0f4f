// The Linux package: a gzip-compressed tar archive holding the launcher executable at its top
// level. Read from its file after the signature has been verified; the executable's content goes
// to the caller piece by piece, and nothing is written here.
#pragma once

#include "update/updater_error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace launcher::update {

// The program's name in the update package (packaging/linux/build-archive), whatever the running
// copy is called.
inline constexpr std::string_view archivedProgramName = "tarvel-launcher";

// Whether the bytes begin as a gzip stream does.
bool isGzip(std::span<const std::uint8_t> bytes);

// Takes each block of the executable's content with its offset in the content (blocks may skip
// over a sparse file's holes, which are zeros); a failure ends the reading.
using ContentSink = std::function<std::expected<void, UpdaterError>(std::span<const std::uint8_t> block,
                                                                    std::uint64_t offset)>;

// Hands the content of the one regular file named `executableName` at the archive's top level
// ("NAME" or "./NAME") to `sink`. Folders and other regular files are passed over. Refused with an
// archive error, possibly after some content went to `sink`: a damaged archive or one that is not
// a gzip-compressed tar; any link, device, pipe or other special entry; an absolute name or one
// with a ".." component; more than one such file, or none; a file larger than `maxSize`.
std::expected<void, UpdaterError> extractExecutable(const std::filesystem::path& archive,
                                                    std::string_view executableName, std::uint64_t maxSize,
                                                    const ContentSink& sink);

// Whether `candidate` is an ELF program (an executable or a position-independent one) of the same
// class, byte order and machine as `running`, the start of the running program's file.
bool isProgramLike(std::span<const std::uint8_t> candidate, std::span<const std::uint8_t> running);

} // namespace launcher::update
