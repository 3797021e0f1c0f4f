// Peak memory of downloading and verifying a 256 MiB package from a loopback HTTPS server, next to
// `curl -o /dev/null` of the same URL. The package is held in memory whole (the installer is
// written from it), so the goal is one package's worth above the start: no second copy while the
// buffer grows or while the signature is checked.
//
//   update_download_memory [SIZE_MIB]
//
// Needs python3, openssl and curl. The server is the tests' loopback HTTPS server; its certificate
// is not trusted here, so the download accepts it as the updater's "dangerous" flag would.
#include "net/http_client.hpp"
#include "runtime/worker_pool.hpp"
#include "update/package_download.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sodium.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using launcher::update::AvailableUpdate;

const fs::path supportDir = LAUNCHER_TEST_SUPPORT_DIR;

std::string base64(const std::uint8_t* bytes, std::size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

std::string base64(const std::string& text) {
    return base64(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

double peakMiB(const rusage& usage) {
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

double selfPeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return peakMiB(usage);
}

struct Signed {
    std::string pubkey;
    std::string signature;
};

// Writes the package to `file` in pieces and signs its BLAKE2b-512 hash ("ED") with a key made for
// this run, so the bytes are never all in memory here before the download.
Signed writeSignedPackage(const fs::path& file, std::size_t size) {
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};
    crypto_sign_keypair(pk.data(), sk.data());
    std::array<std::uint8_t, 8> keyId{};
    randombytes_buf(keyId.data(), keyId.size());

    crypto_generichash_state hash{};
    crypto_generichash_init(&hash, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<std::uint8_t> piece(1 << 20);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::size_t written = 0; written < size; written += piece.size()) {
        for (std::size_t i = 0; i < piece.size(); ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            piece[i] = static_cast<std::uint8_t>(state);
        }
        if (written == 0) {
            piece[0] = 'M';
            piece[1] = 'Z';
        }
        const std::size_t length = std::min(piece.size(), size - written);
        crypto_generichash_update(&hash, piece.data(), length);
        out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(length));
    }
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&hash, digest.data(), digest.size());

    std::vector<std::uint8_t> keyRecord = {'E', 'd'};
    keyRecord.insert(keyRecord.end(), keyId.begin(), keyId.end());
    keyRecord.insert(keyRecord.end(), pk.begin(), pk.end());
    std::array<std::uint8_t, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), sk.data());
    std::vector<std::uint8_t> sigRecord = {'E', 'D'};
    sigRecord.insert(sigRecord.end(), keyId.begin(), keyId.end());
    sigRecord.insert(sigRecord.end(), sig.begin(), sig.end());
    const std::string comment = "timestamp:0\tfile:package";
    std::vector<std::uint8_t> globalInput(sig.begin(), sig.end());
    globalInput.insert(globalInput.end(), comment.begin(), comment.end());
    std::array<std::uint8_t, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, globalInput.data(), globalInput.size(), sk.data());
    sodium_memzero(sk.data(), sk.size());

    return {base64("untrusted comment: minisign public key\n" + base64(keyRecord.data(), keyRecord.size()) +
                   "\n"),
            base64("untrusted comment: signature\n" + base64(sigRecord.data(), sigRecord.size()) +
                   "\ntrusted comment: " + comment + "\n" + base64(global.data(), global.size()) + "\n")};
}

// The tests' HTTPS server, serving `file` at /package; ends when this process closes its input.
class Server {
public:
    Server(const fs::path& folder, const fs::path& file) {
        const std::string certs =
            "'" + (supportDir / "make-test-certs.sh").string() + "' '" + folder.string() + "'";
        if (std::system(certs.c_str()) != 0) {
            throw std::runtime_error("could not make the test certificates");
        }
        std::ofstream(folder / "routes.json")
            << R"({"routes": [{"path": "/package", "bodyFile": ")" << file.string() << R"("}]})";
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) {
            throw std::runtime_error("no pipe");
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(input[0], 0);
            dup2(output[1], 1);
            close(input[1]);
            close(output[0]);
            const std::string script = (supportDir / "https_test_server.py").string();
            const std::string routes = (folder / "routes.json").string();
            const std::string log = (folder / "log.jsonl").string();
            const std::string cert = (folder / "server.pem").string();
            const std::string key = (folder / "server.key").string();
            execlp("python3", "python3", script.c_str(), "--routes", routes.c_str(), "--log", log.c_str(),
                   "--cert", cert.c_str(), "--key", key.c_str(), nullptr);
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        char line[64] = {};
        std::size_t used = 0;
        while (used + 1 < sizeof line && read(output[0], line + used, 1) == 1 && line[used] != '\n') {
            ++used;
        }
        close(output[0]);
        if (std::sscanf(line, "PORT %u", &m_port) != 1) {
            throw std::runtime_error("the test server did not start");
        }
    }
    ~Server() {
        close(m_input);
        waitpid(m_pid, nullptr, 0);
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/package"; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    unsigned m_port = 0;
};

// Runs curl to the end and returns its peak memory (at least this process's at the fork).
double curlPeakMiB(const std::string& url) {
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("curl", "curl", "-sS", "-k", "-o", "/dev/null", url.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("curl failed");
    }
    return peakMiB(usage);
}

} // namespace

int main(int argc, char** argv) {
    try {
        // Options meant for the Google Benchmark programs (bench/run passes its arguments on) are ignored.
        const bool sized = argc > 1 && argv[1][0] != '-';
        const std::size_t sizeMiB = sized ? std::stoul(argv[1]) : 256;
        const std::size_t size = sizeMiB << 20;
        if (sodium_init() < 0) {
            throw std::runtime_error("libsodium failed to start");
        }
        char pattern[] = "/tmp/tarvel-download-bench-XXXXXX";
        const fs::path folder = mkdtemp(pattern);
        const Signed keys = writeSignedPackage(folder / "package", size);
        {
            const Server server(folder, folder / "package");

            launcher::net::HttpClient http;
            // Never destroyed: its worker is detached.
            auto& pool = *new launcher::runtime::WorkerPool(1);
            AvailableUpdate update;
            update.version = "1.0.2";
            update.downloadUrl = server.url();
            update.signature = keys.signature;
            update.settings.pubkey = keys.pubkey;
            update.settings.dangerousAcceptInvalidCerts = true;

            // curl first: a child's peak counts the parent's memory at the fork.
            const double curlPeak = curlPeakMiB(server.url());
            const double before = selfPeakMiB();
            const auto start = std::chrono::steady_clock::now();
            std::promise<std::expected<launcher::update::Package, launcher::update::UpdaterError>> done;
            launcher::update::downloadPackage(http, pool, update, {},
                                              [&](auto result) { done.set_value(std::move(result)); });
            auto package = done.get_future().get();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!package) {
                throw std::runtime_error(package.error().message);
            }
            const double after = selfPeakMiB();
            std::printf("package                      %8zu MiB\n", sizeMiB);
            std::printf("download + verify, peak RSS  %8.1f MiB (%.1f MiB above the start) in %.2f s\n",
                        after, after - before, seconds);
            std::printf("curl -o /dev/null, peak RSS  %8.1f MiB\n", curlPeak);
        }
        fs::remove_all(folder);
        // The pool's workers are detached and the client's thread is joined: leave at once.
        std::fflush(stdout);
        _exit(0);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "download_memory: %s\n", error.what());
        return 1;
    }
}
