// The wineserver that holds a prefix's registry, wherever its socket lives: in our own /tmp, or in
// a sandbox's private one (Flatpak Steam, Flatpak Bottles), where only /proc shows it.
#pragma once

#include "platform/posix/spawn.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace launcher::platform {

struct RunningServer {
    enum class Place : std::uint8_t {
        Here,           // its socket is in our /tmp: Wine started here talks to it
        OtherNamespace, // its socket is in another mount namespace's /tmp: only Wine run there does
    };
    Place place = Place::Here;
    pid_t pid = 0; // OtherNamespace: the server's process
};

// The server running for the prefix at `prefix`: first looked for through our /tmp; else a
// wineserver process of ours whose working folder (Wine's "server-<device>-<inode>", named after
// the prefix) holds a live socket.
std::optional<RunningServer> findRunningServer(const std::filesystem::path& prefix);

// `command` (a Wine program for `prefix`) as it must run to reach `server`: unchanged for a server
// here; for one in another namespace, through `nsenter` into that namespace, with a Wine that runs
// there (the one beside the server's own program, else the command's). None when that cannot be
// done: the prefix is not at the same path there, no Wine runs there, or entering is refused.
// Never a Wine run here for such a server: it would start a second server on the live prefix.
std::optional<SpawnCommand> commandReaching(const RunningServer& server, const std::filesystem::path& prefix,
                                            SpawnCommand command);

} // namespace launcher::platform
