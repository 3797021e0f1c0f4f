#pragma once

// Shared pieces of the updater's loopback tests: signing keys and signatures made by the real
// minisign tool for this run, HTTP clients pointed at the test server, a self-updater as the
// launcher makes it, and packages of each kind.

#include "net/http_client.hpp"
#include "platform/process.hpp"
#include "support/minisign_tool.hpp"
#include "support/test_server.hpp"
#include "update/self_updater.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::update::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view feedUrl = "https://launcher.tarvel.invalid/latest.json";
inline constexpr std::string_view packageUrl = "https://launcher.tarvel.invalid/package";

using test::SignatureForm;

// A minisign key pair made by the real tool for this run.
class SigningKey {
public:
    explicit SigningKey(std::string_view name);

    const std::string& publicKey() const { return m_publicKey; } // Base64 of the .pub file
    // Base64 of the .minisig file for `package`.
    std::string sign(const Bytes& package, SignatureForm form = SignatureForm::Prehashed,
                     std::string_view trustedComment = "release 1.0.2") const;

private:
    std::string m_name;
    std::string m_publicKey;
};

// The signature with one character of its signature line changed: still well formed, no longer valid.
std::string alteredSignature(const std::string& signature);

const SigningKey& trustedKey();
const SigningKey& otherKey();

// Points HTTP clients made from now on at `server` (launcher.tarvel.invalid:443), plus `extra`
// connect-to entries.
void useServer(const test::TestServer& server, const std::vector<std::string>& extra = {});

// A connect-to entry that sends launcher.tarvel.invalid:`urlPort` to a loopback port nobody
// listens on.
std::string refusedConnectTo(unsigned urlPort);

// Settings as the launcher's: the endpoints, the public key, install mode "passive".
nlohmann::json updaterSettings(const std::vector<std::string>& endpoints,
                               const std::string& pubkey = trustedKey().publicKey());

// Version 1.0.1 of "Tarvel-Launcher" on windows-x86_64, with these arguments (program path first).
ApplicationIdentity launcherIdentity(std::vector<std::string> arguments = {"/opt/tarvel/tarvel-launcher"},
                                     std::function<void()> beforeExit = {});

SelfUpdater makeUpdater(const nlohmann::json& settings, ApplicationIdentity identity = launcherIdentity());

// The single-package form.
nlohmann::json manifest(std::string_view version, std::string_view url, std::string_view signature);

// A route answering `path` with these bytes.
nlohmann::json bytesRoute(std::string_view path, const Bytes& body);

struct ZipEntry {
    std::string name;
    std::string content; // a file's text, or where a link points
    enum class Type { File, Link } type = Type::File;
};

// "MZ" and some bytes; the OLE signature and some bytes; a ZIP of the given entries.
Bytes nsisPackage();
Bytes msiPackage();
Bytes zipPackage(const std::vector<ZipEntry>& entries);
// `size` pseudo-random bytes from `seed` that begin as an NSIS installer does ("MZ").
Bytes randomPackage(std::size_t size, std::uint32_t seed);

// Stands in for the platform's process start and records each request as one text.
class RecordingStarter final : public platform::ProcessStarter {
public:
    explicit RecordingStarter(std::function<void(std::string)> record,
                              std::optional<platform::StartError> failure = std::nullopt)
        : m_record(std::move(record)), m_failure(failure) {}

    std::expected<void, platform::StartError>
    shellExecute(const platform::ShellExecuteRequest& request) override;

    // "open FILE | PARAMETERS | dir=DIRECTORY show=N"
    static std::string describe(const platform::ShellExecuteRequest& request);

private:
    std::function<void(std::string)> m_record;
    std::optional<platform::StartError> m_failure;
};

// Lines and events written from other threads, read by the test.
class Recorder {
public:
    void add(std::string line);
    std::vector<std::string> lines() const;
    std::function<void(std::string)> sink() {
        return [this](std::string line) { add(std::move(line)); };
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The entries of a folder (file names, recursively, relative to it, with "/" between the parts).
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

} // namespace launcher::update::testing
