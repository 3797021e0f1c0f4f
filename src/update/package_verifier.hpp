// Checks a package against its minisign signature and the trusted public key. The package can be
// fed in pieces as it arrives; a prehashed ("ED") signature then needs no second copy of it.
#pragma once

#include "update/minisign.hpp"
#include "update/package_hash.hpp"
#include "update/updater_error.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::update {

class PackageVerifier {
public:
    // Parses the key and the signature and checks that the signature was made with that key.
    static std::expected<PackageVerifier, UpdaterError> create(std::string_view pubkeyBase64,
                                                               std::string_view signatureBase64);

    // A prehashed ("ED") signature hashes each piece as it comes; a legacy ("Ed") one keeps a copy,
    // so a caller that holds the whole package anyway verifies a legacy one with verify() instead.
    SignatureAlgorithm algorithm() const { return m_signature.algorithm; }

    // The signed comment; to be trusted only once verification has succeeded.
    const std::string& trustedComment() const { return m_signature.trustedComment; }

    void update(std::span<const std::uint8_t> piece);

    // Verifies the signature over everything fed so far, then the trusted comment.
    std::expected<void, UpdaterError> finish();

    // The same for a package already whole in memory, without copying it.
    std::expected<void, UpdaterError> verify(std::span<const std::uint8_t> package) const;

private:
    PackageVerifier(const MinisignPublicKey& key, MinisignSignature signature);

    std::expected<void, UpdaterError> checkSignatures(std::span<const std::uint8_t> signedBytes) const;

    MinisignPublicKey m_key;
    MinisignSignature m_signature;
    PackageHash m_hash;
    std::vector<std::uint8_t> m_legacyMessage; // an "Ed" signature covers the raw bytes
};

// Whole-buffer verification in one call.
std::expected<void, UpdaterError> verifyPackage(std::string_view pubkeyBase64,
                                                std::string_view signatureBase64,
                                                std::span<const std::uint8_t> package);

} // namespace launcher::update
