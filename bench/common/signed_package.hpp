// Packages signed for a benchmark: a minisign key pair made for this run (the secret half never
// leaves memory) and prehashed ("ED") signatures in the files' own format, as Base64 texts the way
// the updater takes them.
#pragma once

#include <array>
#include <cstdint>
#include <sodium.h>
#include <span>
#include <string>

namespace launcher::bench {

struct MinisignTexts {
    std::string pubkey;    // Base64 of the public-key file
    std::string signature; // Base64 of the .minisig file
};

// Hashes a package piece by piece and signs it at the end.
class PackageSigner {
public:
    PackageSigner();
    ~PackageSigner();
    PackageSigner(const PackageSigner&) = delete;
    PackageSigner& operator=(const PackageSigner&) = delete;

    void update(std::span<const std::uint8_t> piece);
    MinisignTexts finish();

private:
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> m_publicKey{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> m_secretKey{};
    std::array<std::uint8_t, 8> m_keyId{};
    crypto_generichash_state m_hash{};
};

// Fills `bytes` with incompressible pseudo-random bytes; `state` carries on across calls.
void fillPseudoRandom(std::span<std::uint8_t> bytes, std::uint64_t& state);

} // namespace launcher::bench
