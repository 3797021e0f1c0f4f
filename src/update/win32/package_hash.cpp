#include "update/package_hash.hpp"

#include <sodium.h>

namespace launcher::update {

static_assert(PackageHash::digestSize == crypto_generichash_BYTES_MAX);

struct PackageHash::State {
    crypto_generichash_state hash{};
    bool failed = crypto_generichash_init(&hash, nullptr, 0, digestSize) != 0;
};

PackageHash::PackageHash() : m_state(std::make_unique<State>()) {}
PackageHash::~PackageHash() = default;
PackageHash::PackageHash(PackageHash&& other) noexcept = default;
PackageHash& PackageHash::operator=(PackageHash&& other) noexcept = default;

void PackageHash::update(std::span<const std::uint8_t> piece) {
    if (!m_state->failed && crypto_generichash_update(&m_state->hash, piece.data(), piece.size()) != 0) {
        m_state->failed = true;
    }
}

PackageHash::Digest PackageHash::finish() {
    Digest digest{};
    if (m_state->failed || crypto_generichash_final(&m_state->hash, digest.data(), digest.size()) != 0) {
        return Digest{};
    }
    return digest;
}

} // namespace launcher::update
