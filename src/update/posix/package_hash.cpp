/*
 * Computes a BLAKE2b-512 digest piece by piece with OpenSSL's EVP interface. A failure in setup or
 * in any update is remembered in the state and surfaces only in finish().
 */
#include "update/package_hash.hpp"

#include <openssl/evp.h>

namespace launcher::update {

struct PackageHash::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Declared after context, because its initialiser uses it.
    bool failed = context == nullptr || EVP_DigestInit_ex(context, EVP_blake2b512(), nullptr) != 1;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { EVP_MD_CTX_free(context); }
};

PackageHash::PackageHash() : m_state(std::make_unique<State>()) {}
// Defined here, where State is complete, as destroying it requires.
PackageHash::~PackageHash() = default;
PackageHash::PackageHash(PackageHash&& other) noexcept = default;
PackageHash& PackageHash::operator=(PackageHash&& other) noexcept = default;

void PackageHash::update(std::span<const std::uint8_t> piece) {
    if (!m_state->failed && EVP_DigestUpdate(m_state->context, piece.data(), piece.size()) != 1) {
        m_state->failed = true;
    }
}

PackageHash::Digest PackageHash::finish() {
    Digest digest{};
    unsigned int size = 0;
    // The length must fill the digest exactly; otherwise partial output is dropped for a zeroed
    // one.
    if (m_state->failed || EVP_DigestFinal_ex(m_state->context, digest.data(), &size) != 1 ||
        size != digest.size()) {
        return Digest{};
    }
    return digest;
}

} // namespace launcher::update
