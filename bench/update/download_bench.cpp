// Downloading and verifying a package from a loopback HTTPS server, next to `curl -o /dev/null`
// of the same URL from the same server: wall time and peak memory, in alternating rounds so that
// the machine's state weighs on both alike. Every download runs in a child process of its own, so
// each peak is that download's alone.
//
//   update_download_bench [--rounds N] [--size-mib M] [--json FILE]
//
// Needs python3, openssl and curl. The server is the tests' loopback HTTPS server; its certificate
// is not trusted here, so both clients accept it (curl -k, the updater's "dangerous" flag).
#include "net/http_client.hpp"
#include "runtime/worker_pool.hpp"
#include "signed_package.hpp"
#include "update/package_download.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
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

double kibToMiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

long selfPeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

// Writes the package to `file` in pieces and signs it, so its bytes are never all in memory here.
launcher::bench::MinisignTexts writeSignedPackage(const fs::path& file, std::size_t size) {
    launcher::bench::PackageSigner signer;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<std::uint8_t> piece(1 << 20);
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::size_t written = 0; written < size; written += piece.size()) {
        launcher::bench::fillPseudoRandom(piece, state);
        if (written == 0) {
            piece[0] = 'M';
            piece[1] = 'Z';
        }
        const std::size_t length = std::min(piece.size(), size - written);
        signer.update(std::span(piece).first(length));
        out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(length));
    }
    return signer.finish();
}

// The tests' HTTPS server, serving `file` at /package; ends when this process closes its input.
class Server {
public:
    Server(const fs::path& folder, const fs::path& file) {
        const std::string certScript = (supportDir / "make-test-certs.sh").string();
        const pid_t certs = fork();
        if (certs == 0) {
            execlp("bash", "bash", certScript.c_str(), folder.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        if (waitpid(certs, &status, 0) != certs || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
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
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/package"; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    unsigned m_port = 0;
};

struct Sample {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKiB = 0;
    long aboveStartKiB = 0; // the updater's only: growth past what the child had when it began
};

// Runs `child` in a forked process and returns its wall time and peak memory. The child reports
// extra figures through the pipe and ends with _exit.
template <typename Child> Sample timeChild(Child child) {
    int report[2];
    if (pipe(report) != 0) {
        throw std::runtime_error("no pipe");
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        const long above = child();
        (void)!write(report[1], &above, sizeof above);
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long above = 0;
    const bool reported = read(report[0], &above, sizeof above) == sizeof above;
    close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !reported) {
        throw std::runtime_error("a download failed");
    }
    const auto cpu = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss, above};
}

Sample curlDownload(const std::string& url) {
    return timeChild([&] {
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("curl", "curl", "-sS", "-k", "-o", "/dev/null", url.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            _exit(1);
        }
        return 0L;
    });
}

Sample updaterDownload(const std::string& url, const launcher::bench::MinisignTexts& texts) {
    return timeChild([&] {
        const long before = selfPeakKiB();
        launcher::net::HttpClient http;
        // Never destroyed: the process ends with _exit once the package is checked.
        auto& pool = *new launcher::runtime::WorkerPool(1);
        AvailableUpdate update;
        update.version = "1.0.2";
        update.downloadUrl = url;
        update.signature = texts.signature;
        update.settings.pubkey = texts.pubkey;
        update.settings.dangerousAcceptInvalidCerts = true;
        std::promise<std::expected<launcher::update::Package, launcher::update::UpdaterError>> done;
        launcher::update::downloadPackage(http, pool, update, {},
                                          [&](auto result) { done.set_value(std::move(result)); });
        const auto package = done.get_future().get();
        if (!package) {
            std::fprintf(stderr, "update_download_bench: %s\n", package.error().message.c_str());
            _exit(1);
        }
        return selfPeakKiB() - before;
    });
}

struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
};

Summary summarise(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::size_t rounds = 10;
        std::size_t sizeMiB = 256;
        std::string jsonFile;
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string option = argv[i];
            if (option == "--rounds") {
                rounds = std::stoul(argv[i + 1]);
            } else if (option == "--size-mib") {
                sizeMiB = std::stoul(argv[i + 1]);
            } else if (option == "--json") {
                jsonFile = argv[i + 1];
            } else {
                throw std::runtime_error("unknown option " + option);
            }
        }
        char pattern[] = "/tmp/tarvel-download-bench-XXXXXX";
        const fs::path folder = mkdtemp(pattern);
        const auto texts = writeSignedPackage(folder / "package", sizeMiB << 20);
        std::vector<Sample> curlSamples;
        std::vector<Sample> ourSamples;
        {
            const Server server(folder, folder / "package");
            // One unmeasured download of each warms the server and the page cache.
            (void)curlDownload(server.url());
            (void)updaterDownload(server.url(), texts);
            for (std::size_t round = 0; round < rounds; ++round) {
                // Alternate who goes first, so neither always follows the other.
                if (round % 2 == 0) {
                    curlSamples.push_back(curlDownload(server.url()));
                    ourSamples.push_back(updaterDownload(server.url(), texts));
                } else {
                    ourSamples.push_back(updaterDownload(server.url(), texts));
                    curlSamples.push_back(curlDownload(server.url()));
                }
            }
        }
        fs::remove_all(folder);

        const auto field = [](const std::vector<Sample>& samples, double Sample::* member) {
            std::vector<double> values;
            for (const Sample& sample : samples) {
                values.push_back(sample.*member);
            }
            return values;
        };
        const std::vector<double> curlSeconds = field(curlSamples, &Sample::seconds);
        const std::vector<double> ourSeconds = field(ourSamples, &Sample::seconds);
        const std::vector<double> curlCpu = field(curlSamples, &Sample::cpuSeconds);
        const std::vector<double> ourCpu = field(ourSamples, &Sample::cpuSeconds);
        std::vector<double> ratios;
        for (std::size_t i = 0; i < rounds; ++i) {
            ratios.push_back(curlSeconds[i] / ourSeconds[i]); // our throughput over curl's
        }
        long ourPeak = 0;
        long ourAbove = 0;
        long curlPeak = 0;
        for (std::size_t i = 0; i < rounds; ++i) {
            ourPeak = std::max(ourPeak, ourSamples[i].peakKiB);
            ourAbove = std::max(ourAbove, ourSamples[i].aboveStartKiB);
            curlPeak = std::max(curlPeak, curlSamples[i].peakKiB);
        }
        const Summary curlTime = summarise(curlSeconds);
        const Summary ourTime = summarise(ourSeconds);
        const Summary ratio = summarise(ratios);
        const double mib = static_cast<double>(sizeMiB);
        std::printf("package %zu MiB, %zu rounds: median [min, max]\n", sizeMiB, rounds);
        std::printf("curl -o /dev/null  %6.3f s [%.3f, %.3f]  %5.0f MiB/s  CPU %.3f s  peak RSS %6.1f MiB\n",
                    curlTime.median, curlTime.min, curlTime.max, mib / curlTime.median,
                    summarise(curlCpu).median, kibToMiB(curlPeak));
        std::printf("download + verify  %6.3f s [%.3f, %.3f]  %5.0f MiB/s  CPU %.3f s  peak RSS %6.1f MiB "
                    "(%.1f above its start)\n",
                    ourTime.median, ourTime.min, ourTime.max, mib / ourTime.median, summarise(ourCpu).median,
                    kibToMiB(ourPeak), kibToMiB(ourAbove));
        std::printf("throughput, ours / curl's  %.3f [%.3f, %.3f]\n", ratio.median, ratio.min, ratio.max);
        if (!jsonFile.empty()) {
            const auto list = [](const std::vector<double>& values) {
                std::string text = "[";
                for (std::size_t i = 0; i < values.size(); ++i) {
                    text += (i == 0 ? "" : ", ") + std::to_string(values[i]);
                }
                return text + "]";
            };
            std::ofstream(jsonFile) << "{\"size_mib\": " << sizeMiB
                                    << ", \"curl_seconds\": " << list(curlSeconds)
                                    << ", \"updater_seconds\": " << list(ourSeconds)
                                    << ", \"curl_cpu_seconds\": " << list(curlCpu)
                                    << ", \"updater_cpu_seconds\": " << list(ourCpu)
                                    << ", \"curl_peak_kib\": " << curlPeak
                                    << ", \"updater_peak_kib\": " << ourPeak
                                    << ", \"updater_above_start_kib\": " << ourAbove << "}\n";
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "update_download_bench: %s\n", error.what());
        return 1;
    }
}
