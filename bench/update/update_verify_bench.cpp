// Signature verification of a 256 MiB package next to a raw BLAKE2b-512 over the same bytes from
// the library the verifier hashes with (OpenSSL's libcrypto): the verifier should cost little
// beyond the hash itself. libsodium's BLAKE2b-512, which the verifier used before, is measured too.
// The key pair and the minisign files are made in memory for each run.
#include "signed_package.hpp"
#include "update/package_verifier.hpp"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <openssl/evp.h>
#include <sodium.h>
#include <vector>

namespace {

using launcher::update::PackageVerifier;

constexpr std::size_t packageSize = std::size_t{256} << 20;

struct Fixture {
    std::vector<std::uint8_t> package;
    launcher::bench::MinisignTexts texts;

    Fixture() : package(packageSize) {
        std::uint64_t state = 0x9E3779B97F4A7C15ULL;
        launcher::bench::fillPseudoRandom(package, state);
        launcher::bench::PackageSigner signer;
        signer.update(package);
        texts = signer.finish();
    }
};

const Fixture& fixture() {
    static const Fixture instance;
    return instance;
}

void rawBlake2b(benchmark::State& state) {
    const Fixture& f = fixture();
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> hash{};
    for (auto _ : state) {
        if (EVP_Digest(f.package.data(), f.package.size(), hash.data(), nullptr, EVP_blake2b512(), nullptr) !=
            1) {
            state.SkipWithError("EVP_Digest failed");
            break;
        }
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.package.size()));
}

void sodiumBlake2b(benchmark::State& state) {
    const Fixture& f = fixture();
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    for (auto _ : state) {
        crypto_generichash(hash.data(), hash.size(), f.package.data(), f.package.size(), nullptr, 0);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.package.size()));
}

void verifyWholePackage(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        const auto result = launcher::update::verifyPackage(f.texts.pubkey, f.texts.signature, f.package);
        if (!result) {
            state.SkipWithError(result.error().message.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.package.size()));
}

// The downloader's way: pieces as they arrive, here of the size given as the argument.
void verifyInPieces(benchmark::State& state) {
    const Fixture& f = fixture();
    const auto piece = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        auto verifier = PackageVerifier::create(f.texts.pubkey, f.texts.signature);
        for (std::size_t offset = 0; offset < f.package.size(); offset += piece) {
            verifier->update(
                std::span(f.package).subspan(offset, std::min(piece, f.package.size() - offset)));
        }
        if (const auto result = verifier->finish(); !result) {
            state.SkipWithError(result.error().message.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.package.size()));
}

BENCHMARK(rawBlake2b)->Unit(benchmark::kMillisecond);
BENCHMARK(sodiumBlake2b)->Unit(benchmark::kMillisecond);
BENCHMARK(verifyWholePackage)->Unit(benchmark::kMillisecond);
BENCHMARK(verifyInPieces)->Arg(16 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
