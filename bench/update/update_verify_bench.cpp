// Signature verification of a 256 MiB package next to libsodium's raw BLAKE2b-512 over the same
// bytes: the verifier should cost little beyond the hash itself. The key pair and the minisign
// files are made in memory for each run.
#include "update/package_verifier.hpp"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <sodium.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using launcher::update::PackageVerifier;

constexpr std::size_t packageSize = std::size_t{256} << 20;

std::string base64(const std::uint8_t* bytes, std::size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

std::string base64(const std::string& text) {
    return base64(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

struct Fixture {
    std::vector<std::uint8_t> package;
    std::string pubkey;
    std::string signature;

    Fixture() : package(packageSize) {
        if (sodium_init() < 0) {
            throw std::runtime_error("libsodium failed to start");
        }
        std::uint64_t state = 0x9E3779B97F4A7C15ULL;
        for (std::size_t i = 0; i < package.size(); i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            for (std::size_t b = 0; b < 8; ++b) {
                package[i + b] = static_cast<std::uint8_t>(state >> (8 * b));
            }
        }
        std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
        std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};
        crypto_sign_keypair(pk.data(), sk.data());
        std::array<std::uint8_t, 8> keyId{};
        randombytes_buf(keyId.data(), keyId.size());

        std::vector<std::uint8_t> keyRecord = {'E', 'd'};
        keyRecord.insert(keyRecord.end(), keyId.begin(), keyId.end());
        keyRecord.insert(keyRecord.end(), pk.begin(), pk.end());
        pubkey = base64("untrusted comment: minisign public key\n" +
                        base64(keyRecord.data(), keyRecord.size()) + "\n");

        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(), package.data(), package.size(), nullptr, 0);
        std::array<std::uint8_t, crypto_sign_BYTES> sig{};
        crypto_sign_detached(sig.data(), nullptr, hash.data(), hash.size(), sk.data());
        std::vector<std::uint8_t> sigRecord = {'E', 'D'};
        sigRecord.insert(sigRecord.end(), keyId.begin(), keyId.end());
        sigRecord.insert(sigRecord.end(), sig.begin(), sig.end());

        const std::string comment = "timestamp:0\tfile:package";
        std::vector<std::uint8_t> globalInput(sig.begin(), sig.end());
        globalInput.insert(globalInput.end(), comment.begin(), comment.end());
        std::array<std::uint8_t, crypto_sign_BYTES> global{};
        crypto_sign_detached(global.data(), nullptr, globalInput.data(), globalInput.size(), sk.data());

        signature =
            base64("untrusted comment: signature\n" + base64(sigRecord.data(), sigRecord.size()) +
                   "\ntrusted comment: " + comment + "\n" + base64(global.data(), global.size()) + "\n");
        sodium_memzero(sk.data(), sk.size());
    }
};

const Fixture& fixture() {
    static const Fixture instance;
    return instance;
}

void rawBlake2b(benchmark::State& state) {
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
        const auto result = launcher::update::verifyPackage(f.pubkey, f.signature, f.package);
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
        auto verifier = PackageVerifier::create(f.pubkey, f.signature);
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
BENCHMARK(verifyWholePackage)->Unit(benchmark::kMillisecond);
BENCHMARK(verifyInPieces)->Arg(16 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
