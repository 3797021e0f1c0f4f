// Serving every stored file of the embedded page once, next to libbrotli alone decoding the same
// stored bytes into buffers made ready beforehand: the floor. The gap is the server's own cost
// (lookup, content type, a fresh buffer per answer, the response).
#include "assets/asset_server.hpp"
#include "assets/asset_store.hpp"
#include "launcher_page_assets.hpp"

#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using launcher::assets::AssetResponse;
using launcher::assets::AssetStore;
using launcher::assets::StoredAsset;

// Put straight in front of each asset's key to form the URL; serveAssets passes the same value to
// serveAsset as the origin.
constexpr std::string_view origin = "tarvel://localhost";

std::vector<StoredAsset> everyAsset() {
    const std::span<const StoredAsset> all = launcher::assets::pageAssets();
    return {all.begin(), all.end()};
}

// Both benchmarks report throughput in decoded bytes through this sum, so their rates compare
// directly. Two files of 1000 and 500 bytes run for 200 iterations count as 300000 bytes.
std::int64_t plainBytes(const std::vector<StoredAsset>& assets) {
    std::int64_t total = 0;
    for (const StoredAsset& asset : assets) {
        total += static_cast<std::int64_t>(asset.plainSize);
    }
    return total;
}

void serveAssets(benchmark::State& state) {
    const AssetStore store{launcher::assets::pageAssets()};
    const std::vector<StoredAsset> assets = everyAsset();
    // The URLs are built before timing starts, so joining strings is not charged to the server.
    std::vector<std::string> urls;
    urls.reserve(assets.size());
    for (const StoredAsset& asset : assets) {
        urls.push_back(std::string{origin} + std::string{asset.key});
    }
    for (auto _ : state) {
        for (const std::string& url : urls) {
            // The response lives for one pass of the inner loop, so releasing its body is timed
            // along with making it.
            AssetResponse response = launcher::assets::serveAsset(store, url, origin);
            // SkipWithError only marks the run as failed; the return is what leaves the loop, and
            // it also skips the throughput figures.
            if (response.status != 200) {
                state.SkipWithError("an asset did not serve");
                return;
            }
            benchmark::DoNotOptimize(response.body.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * plainBytes(assets));
    state.counters["files"] = static_cast<double>(assets.size());
}

// libbrotli's one-shot decoder into buffers allocated once, outside the timed loop.
void brotliDecodeOnly(benchmark::State& state) {
    const std::vector<StoredAsset> assets = everyAsset();
    std::vector<std::vector<std::uint8_t>> buffers;
    buffers.reserve(assets.size());
    for (const StoredAsset& asset : assets) {
        // Makes a vector of plainSize zeroed bytes, so the memory has been written once before the
        // timed loop.
        buffers.emplace_back(asset.plainSize);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < assets.size(); ++i) {
            // The decoder reads this as the buffer's capacity and overwrites it with the decoded
            // length, so it is set anew for each call.
            std::size_t size = buffers[i].size();
            const BrotliDecoderResult result = BrotliDecoderDecompress(
                assets[i].compressed.size(),
                reinterpret_cast<const std::uint8_t*>(assets[i].compressed.data()), &size, buffers[i].data());
            if (result != BROTLI_DECODER_RESULT_SUCCESS) {
                state.SkipWithError("an asset did not decode");
                return;
            }
            benchmark::DoNotOptimize(buffers[i].data());
        }
    }
    state.SetBytesProcessed(state.iterations() * plainBytes(assets));
    state.counters["files"] = static_cast<double>(assets.size());
}

BENCHMARK(serveAssets)->Unit(benchmark::kMicrosecond);
BENCHMARK(brotliDecodeOnly)->Unit(benchmark::kMicrosecond);

} // namespace
