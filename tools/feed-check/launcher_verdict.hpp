// What a launcher of a given version would do with a feed: the same check, platform choice,
// download, signature, version binding and package format as the launcher's own update task.
#pragma once

#include "net/http_client.hpp"
#include "update/bundle_type.hpp"

#include <string>

namespace launcher::feedcheck {

// A launcher as players run it.
struct Player {
    std::string label;  // "Windows", "Linux"
    std::string osName; // as the update code names it
    update::BundleType bundleType;
};

struct Verdict {
    bool wouldInstall = false;
    std::string text; // "would update 1.0.1 → 1.0.2 with an NSIS installer", or why not
};

// Runs the update task of `player` at `fromVersion` against `endpoint`, up to the installation,
// which is only checked: nothing is installed or started. The download goes to a temporary
// folder of its own, removed afterwards.
Verdict judge(net::HttpClient& http, const Player& player, const std::string& fromVersion,
              const std::string& endpoint);

} // namespace launcher::feedcheck
