// The real minisign tool, for tests that need signed data: key pairs made at test time and
// signatures made with them. On Windows the test broker runs the tool on the program's behalf.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace launcher::test {

enum class SignatureForm { Prehashed, Legacy }; // `minisign -S`, `minisign -S -l`

// Base64 of the public-key file of the key pair `name` (letters and digits), which is made on
// first use and kept for the rest of the test program.
std::string minisignPublicKey(std::string_view name);

// Base64 of the signature file minisign makes for `data` with the key pair `name`.
std::string minisignSignature(std::string_view name, std::span<const std::uint8_t> data, SignatureForm form,
                              std::string_view trustedComment);

} // namespace launcher::test
