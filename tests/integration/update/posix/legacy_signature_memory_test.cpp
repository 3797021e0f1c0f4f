// A legacy ("Ed") signature covers the package's bytes themselves; the verification reads them from
// the file without making them the program's own memory. Shown with the process's data limit
// (RLIMIT_DATA, which counts private writable memory but not a read-only mapping of a file) set
// far below the package's size while it downloads and verifies.
#include "../update_loopback.hpp"
#include "support/async_result.hpp"
#include "support/temp_dir.hpp"
#include "update/package_download.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace launcher::update::testing {
namespace {

using nlohmann::json;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true; // the sanitizers' shadow memory counts against the limit
#else
constexpr bool sanitized = false;
#endif

// The process's private writable memory now, in bytes (VmData).
std::uint64_t dataInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmData:")) {
            return std::stoull(line.substr(7)) * 1024;
        }
    }
    return 0;
}

// The data limit of the process, for the life of the object.
class DataLimit {
public:
    explicit DataLimit(std::uint64_t bytes) {
        getrlimit(RLIMIT_DATA, &m_before);
        rlimit limited = m_before;
        limited.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_DATA, &limited) == 0;
    }
    ~DataLimit() { setrlimit(RLIMIT_DATA, &m_before); }
    DataLimit(const DataLimit&) = delete;
    DataLimit& operator=(const DataLimit&) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_before{};
    bool m_set = false;
};

TEST(LegacySignature, APackageLargerThanTheMemoryLeftIsVerifiedFromItsFile) {
    if (sanitized) {
        GTEST_SKIP() << "the sanitizers' own memory counts against the data limit";
    }
    constexpr std::size_t packageSize = std::size_t{48} << 20;
    constexpr std::uint64_t headroom = std::uint64_t{24} << 20; // the writer's blocks and what else runs
    const test::TempDir scratch;
    const std::filesystem::path body = scratch.path() / "package";
    std::string signature;
    {
        const Bytes package = randomPackage(packageSize, 99);
        std::ofstream(body, std::ios::binary)
            .write(reinterpret_cast<const char*>(package.data()),
                   static_cast<std::streamsize>(package.size()));
        signature = trustedKey().sign(package, SignatureForm::Legacy);
    }
    test::TestServer server(json::array({{{"path", "/package"}, {"bodyFile", body.string()}}}));
    useServer(server);
    net::HttpClient http;
    static auto* workers = new runtime::WorkerPool(2); // its threads exist before the limit
    AvailableUpdate update;
    update.currentVersion = "1.0.1";
    update.version = "1.0.2";
    update.downloadUrl = std::string(packageUrl);
    update.signature = signature;
    update.settings.pubkey = trustedKey().publicKey();
    update.appName = "Tarvel-Launcher";
    const std::filesystem::path folder = scratch.path() / "download";
    std::filesystem::create_directory(folder);

    std::optional<std::expected<DownloadedPackage, UpdaterError>> result;
    {
        const DataLimit limit(dataInUse() + headroom);
        ASSERT_TRUE(limit.set());
        test::AsyncResult<std::expected<DownloadedPackage, UpdaterError>> done;
        downloadPackage(http, *workers, update, folder, {}, done.callback());
        result = done.get();
    }
    ASSERT_TRUE(result->has_value()) << (*result).error().message;
    EXPECT_EQ((*result)->size, packageSize);
}

} // namespace
} // namespace launcher::update::testing
