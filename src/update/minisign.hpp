// The minisign public-key and signature files, as the feed and the settings carry them: the whole
// file Base64-encoded once more.
#pragma once

#include "update/updater_error.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace launcher::update {

struct MinisignPublicKey {
    std::array<std::uint8_t, 2> algorithm{};
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm {
    Prehashed, // "ED": the signature covers the BLAKE2b-512 hash of the file
    Legacy,    // "Ed": the signature covers the file itself
};

struct MinisignSignature {
    SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment; // after "trusted comment: "
    std::array<std::uint8_t, 64> globalSignature{};
};

std::expected<MinisignPublicKey, UpdaterError> parsePublicKey(std::string_view base64);
std::expected<MinisignSignature, UpdaterError> parseSignature(std::string_view base64);

} // namespace launcher::update
