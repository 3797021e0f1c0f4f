// feed-check: what every launcher running a given version would do with a release's feed, for
// the makers before and after they publish it.
//
//   feed-check --from VERSION URL            the feed at URL (its latest.json)
//   feed-check --from VERSION --folder DIR   an output folder not yet uploaded: DIR is served to
//                                            this tool alone on loopback under the feed's and the
//                                            packages' host names, with a certificate of its own
//
// One line per platform; exit status 0 only when every platform's launcher would install.
#include "config/launcher_config.hpp"
#include "launcher_verdict.hpp"
#include "loopback_https_server.hpp"
#include "net/curl_url.hpp"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace launcher;

int usage() {
    std::fputs("usage: feed-check --from VERSION URL\n"
               "       feed-check --from VERSION --folder DIR\n",
               stderr);
    return 2;
}

// The feed's host and every host the folder's manifest names, for the loopback certificate.
std::vector<std::string> hostsToServe(const std::filesystem::path& folder, const std::string& feed) {
    std::set<std::string> hosts;
    const auto addHost = [&hosts](const std::string& url) {
        if (auto origin = net::httpUrlOrigin(url); origin && !origin->host.empty()) {
            hosts.insert(origin->host);
        }
    };
    addHost(feed);
    std::ifstream in(folder / "latest.json");
    const auto manifest = nlohmann::json::parse(in, nullptr, false);
    if (manifest.is_object() && manifest.contains("platforms") && manifest["platforms"].is_object()) {
        for (const auto& [key, entry] : manifest["platforms"].items()) {
            if (entry.is_object() && entry.contains("url") && entry["url"].is_string()) {
                addHost(entry["url"].get<std::string>());
            }
        }
    }
    return {hosts.begin(), hosts.end()};
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<std::string> from;
    std::optional<std::string> url;
    std::optional<std::filesystem::path> folder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--from" && i + 1 < args.size()) {
            from = args[++i];
        } else if (args[i] == "--folder" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (!args[i].starts_with("--") && !url) {
            url = args[i];
        } else {
            return usage();
        }
    }
    if (!from || url.has_value() == folder.has_value()) {
        return usage();
    }
    std::signal(SIGPIPE, SIG_IGN); // a client that hangs up must not end the loopback server

    net::TestHooks routing;
    std::unique_ptr<feedcheck::LoopbackHttpsServer> server;
    std::string endpoint = url.value_or(updateEndpoint());
    std::filesystem::path certificateFolder;
    if (folder) {
        if (!std::filesystem::is_regular_file(*folder / "latest.json")) {
            std::fprintf(stderr, "feed-check: %s holds no latest.json\n", folder->c_str());
            return 2;
        }
        char pattern[] = "/tmp/feed-check-tls-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::fputs("feed-check: could not make a temporary folder\n", stderr);
            return 2;
        }
        certificateFolder = pattern;
        routing.caFile = (certificateFolder / "loopback.pem").string();
        auto started =
            feedcheck::LoopbackHttpsServer::start(*folder, hostsToServe(*folder, endpoint), routing.caFile);
        if (!started) {
            std::fprintf(stderr, "feed-check: %s\n", started.error().c_str());
            std::filesystem::remove_all(certificateFolder);
            return 2;
        }
        server = std::move(*started);
        // Every host goes to the server; the URLs and the names the certificate is checked for stay.
        routing.connectTo = {"::127.0.0.1:" + std::to_string(server->port())};
        std::printf("serving %s to itself on loopback as %s\n", folder->c_str(), endpoint.c_str());
    }

    int status = 0;
    {
        net::HttpClient http(routing);
        const std::vector<feedcheck::Player> players = {
            {"windows (NSIS installation)", "windows", update::BundleType::Nsis},
            {"linux (its own copy)", "linux", update::BundleType::Unknown},
        };
        for (const feedcheck::Player& player : players) {
            const feedcheck::Verdict verdict = feedcheck::judge(http, player, *from, endpoint);
            std::printf("%s: %s\n", player.label.c_str(), verdict.text.c_str());
            std::fflush(stdout);
            if (!verdict.wouldInstall) {
                status = 1;
            }
        }
    }
    server.reset();
    if (!certificateFolder.empty()) {
        std::filesystem::remove_all(certificateFolder);
    }
    return status;
}
