/*
 * Checks a package against its minisign signature, fed in pieces or given whole. create parses the
 * key and the signature and pairs them by key id. After that, either update takes the pieces in
 * order and finish ends them, or verify alone takes the whole package. Both ways meet in
 * checkSignatures, which receives the package bytes for a legacy signature and their digest for a
 * prehashed one.
 */
#include "update/package_verifier.hpp"

#include <sodium.h>

namespace launcher::update {

namespace {

bool sodiumReady() {
    // The static runs sodium_init once, even with several threads arriving together, and keeps a
    // failure for the life of the process. A result of 1 means already initialised, so it counts
    // as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

PackageVerifier::PackageVerifier(const MinisignPublicKey& key, MinisignSignature signature)
    : m_key(key), m_signature(std::move(signature)) {}

std::expected<PackageVerifier, UpdaterError> PackageVerifier::create(std::string_view pubkeyBase64,
                                                                     std::string_view signatureBase64) {
    if (!sodiumReady()) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::Minisign, "the cryptography library failed to start"});
    }
    auto key = parsePublicKey(pubkeyBase64);
    if (!key) {
        return std::unexpected(key.error());
    }
    auto signature = parseSignature(signatureBase64);
    if (!signature) {
        return std::unexpected(signature.error());
    }
    // Compared before any cryptography, so that a signature made with another key gets its own
    // error instead of a failed verification.
    if (key->keyId != signature->keyId) {
        return std::unexpected(UpdaterError::differentKey());
    }
    return PackageVerifier(*key, std::move(*signature));
}

void PackageVerifier::update(std::span<const std::uint8_t> piece) {
    if (m_signature.algorithm == SignatureAlgorithm::Legacy) {
        // Nothing can be hashed ahead here, so the pieces pile up in memory to the package's full
        // size. Download avoids this by passing legacy packages to verify through a file mapping.
        m_legacyMessage.insert(m_legacyMessage.end(), piece.begin(), piece.end());
    } else {
        m_hash.update(piece);
    }
}

std::expected<void, UpdaterError> PackageVerifier::finish() {
    if (m_signature.algorithm == SignatureAlgorithm::Legacy) {
        return checkSignatures(m_legacyMessage);
    }
    return checkSignatures(m_hash.finish());
}

// Independent of update and finish: it neither reads nor changes what they have gathered.
std::expected<void, UpdaterError> PackageVerifier::verify(std::span<const std::uint8_t> package) const {
    if (m_signature.algorithm == SignatureAlgorithm::Legacy) {
        return checkSignatures(package);
    }
    return checkSignatures(PackageHash::of(package));
}

std::expected<void, UpdaterError>
PackageVerifier::checkSignatures(std::span<const std::uint8_t> signedBytes) const {
    if (crypto_sign_verify_detached(m_signature.signature.data(), signedBytes.data(), signedBytes.size(),
                                    m_key.key.data()) != 0) {
        return std::unexpected(UpdaterError::verificationFailed());
    }
    // The global signature covers the 64 signature bytes followed by the trusted comment, in that
    // order; a 20-byte comment makes an 84-byte message. Without this check the comment, from
    // which Download takes the signed version, would be unauthenticated.
    std::vector<std::uint8_t> global(m_signature.signature.begin(), m_signature.signature.end());
    global.insert(global.end(), m_signature.trustedComment.begin(), m_signature.trustedComment.end());
    if (crypto_sign_verify_detached(m_signature.globalSignature.data(), global.data(), global.size(),
                                    m_key.key.data()) != 0) {
        return std::unexpected(UpdaterError::verificationFailed());
    }
    return {};
}

std::expected<void, UpdaterError> verifyPackage(std::string_view pubkeyBase64,
                                                std::string_view signatureBase64,
                                                std::span<const std::uint8_t> package) {
    auto verifier = PackageVerifier::create(pubkeyBase64, signatureBase64);
    if (!verifier) {
        return std::unexpected(verifier.error());
    }
    return verifier->verify(package);
}

} // namespace launcher::update
