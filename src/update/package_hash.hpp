// BLAKE2b-512 of a package, fed in pieces: what a prehashed ("ED") minisign signature signs. Each
// system hashes with the fastest library it has: OpenSSL's libcrypto on Linux (about twice
// libsodium's speed there, and loaded for libcurl anyway), libsodium on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace launcher::update {

class PackageHash {
public:
    static constexpr std::size_t digestSize = 64;
    using Digest = std::array<std::uint8_t, digestSize>;

    PackageHash();
    ~PackageHash();
    PackageHash(PackageHash&& other) noexcept;
    PackageHash& operator=(PackageHash&& other) noexcept;

    void update(std::span<const std::uint8_t> piece);

    // The digest of everything fed so far; call it once, after the last piece. A hash whose library
    // failed gives all zeros, which no signature verifies.
    Digest finish();

    static Digest of(std::span<const std::uint8_t> bytes) {
        PackageHash hash;
        hash.update(bytes);
        return hash.finish();
    }

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace launcher::update
