// An HTTPS server on loopback that serves the files of one folder under any host name, with a
// certificate of its own made when it starts: for checking a release's output folder as the
// launcher would fetch it once uploaded, before it is uploaded.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace launcher::feedcheck {

class LoopbackHttpsServer {
public:
    // Serves `folder` on 127.0.0.1 at a free port; the certificate names `hosts` and is written,
    // in PEM, to `certificateFile` for the client to trust. A request's last path segment names the
    // file: only a regular file directly in the folder is served, anything else is 404.
    static std::expected<std::unique_ptr<LoopbackHttpsServer>, std::string>
    start(std::filesystem::path folder, const std::vector<std::string>& hosts,
          const std::filesystem::path& certificateFile);

    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    std::uint16_t port() const;

    struct Impl;

private:
    explicit LoopbackHttpsServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace launcher::feedcheck
