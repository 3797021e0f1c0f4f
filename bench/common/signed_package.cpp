/*
 * Produces throwaway minisign keys and signatures for packages fed in piece by piece. The
 * constructor makes the key pair and key id and starts an unkeyed 64-byte BLAKE2b hash; each
 * update extends that hash, and finish signs the digest and wraps the records in minisign's text
 * layout. Call finish once, after the last update, because it finalises the hash state and nothing
 * starts it again. The pseudo-random filler is independent of the signer and keeps its position in
 * the caller's state.
 */
#include "signed_package.hpp"

#include <stdexcept>
#include <vector>

namespace launcher::bench {
namespace {

std::string base64(std::span<const std::uint8_t> bytes) {
    // The encoded length counts a terminating NUL: 42 bytes need 57 characters here, and 56 remain
    // after the resize.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

std::string base64(const std::string& text) {
    return base64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace

PackageSigner::PackageSigner() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium failed to start");
    }
    crypto_sign_keypair(m_publicKey.data(), m_secretKey.data());
    randombytes_buf(m_keyId.data(), m_keyId.size());
    crypto_generichash_init(&m_hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

PackageSigner::~PackageSigner() {
    sodium_memzero(m_secretKey.data(), m_secretKey.size());
}

void PackageSigner::update(std::span<const std::uint8_t> piece) {
    crypto_generichash_update(&m_hash, piece.data(), piece.size());
}

MinisignTexts PackageSigner::finish() {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&m_hash, digest.data(), digest.size());

    // Algorithm tag, 8-byte key id and 32-byte public key: 42 bytes. The signature record repeats
    // the id, which is how a verifier matches the two.
    std::vector<std::uint8_t> keyRecord = {'E', 'd'};
    keyRecord.insert(keyRecord.end(), m_keyId.begin(), m_keyId.end());
    keyRecord.insert(keyRecord.end(), m_publicKey.begin(), m_publicKey.end());

    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), m_secretKey.data());
    // The capital D marks a signature over the BLAKE2b digest rather than over the package bytes
    // themselves.
    std::vector<std::uint8_t> signatureRecord = {'E', 'D'};
    signatureRecord.insert(signatureRecord.end(), m_keyId.begin(), m_keyId.end());
    signatureRecord.insert(signatureRecord.end(), signature.begin(), signature.end());

    // The global signature covers the signature and the trusted comment.
    const std::string comment = "timestamp:0\tfile:package";
    std::vector<std::uint8_t> globalInput(signature.begin(), signature.end());
    globalInput.insert(globalInput.end(), comment.begin(), comment.end());
    std::array<std::uint8_t, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, globalInput.data(), globalInput.size(), m_secretKey.data());

    return {base64("untrusted comment: minisign public key\n" + base64(keyRecord) + "\n"),
            base64("untrusted comment: signature\n" + base64(signatureRecord) +
                   "\ntrusted comment: " + comment + "\n" + base64(global) + "\n")};
}

void fillPseudoRandom(std::span<std::uint8_t> bytes, std::uint64_t& state) {
    for (std::uint8_t& byte : bytes) {
        // A xorshift step, which maps zero to zero: the caller must seed the state with a nonzero
        // value, or every byte comes out zero.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<std::uint8_t>(state);
    }
}

} // namespace launcher::bench
