#include "app/startup.hpp"

#include "app/application_builder.hpp"
#include "app/cookie_folder.hpp"
#include "app/exit_cleanup.hpp"
#include "app/update_task.hpp"
#include "build_settings.hpp"
#include "commands/connect_command.hpp"
#include "facilities/http_facility.hpp"
#include "facilities/opener_facility.hpp"
#include "facilities/updater_facility.hpp"
#include "platform/files.hpp"
#include "platform/standard_streams.hpp"
#include "runtime/program_log.hpp"
#include "runtime/threads.hpp"
#include "shell/shell.hpp"
#include "update/updater_settings.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <optional>

namespace launcher::app {

namespace {

// The page's statistics feed and the update check.
constexpr std::size_t feedHostConnections = 2;

// The identifier is read straight from the compiled-in configuration, because this runs during
// assembly, before a context exists.
std::shared_ptr<facilities::HttpFacility> makeHttpFacility() {
    auto service = std::make_shared<net::FetchService>(
        sharedHttpClient(),
        net::FetchSettings{std::string(shell::assetOrigin()), cookieFolder(launcherConfig().identifier),
                           net::defaultFetchUserAgent()});
    return std::make_shared<facilities::HttpFacility>(std::move(service));
}

void stopHttpClient();

[[noreturn]] void fatalStop(const std::string& message) {
    platform::writeStandardErrorLine(message);
    // Its I/O thread must not outlive the exit handlers (see runLauncher).
    stopHttpClient();
    std::exit(fatalExitStatus);
}

// The updater facility's set-up: its settings must be readable and, unless insecure transport is
// allowed, name https endpoints only.
std::expected<void, std::string> setUpUpdater(const LauncherConfig& config) {
    const auto settings = config.plugins.find("updater");
    if (settings == config.plugins.end()) {
        return std::unexpected("the updater has no settings");
    }
    // Only success matters here, so the loaded settings are dropped. The setup hook later fetches
    // the same entry with at(), which would throw if the entry were missing.
    if (auto loaded = update::loadUpdaterSettings(settings->second); !loaded) {
        return std::unexpected(loaded.error().message);
    }
    return {};
}

// The facilities in their order, the program's own commands and the setup hook.
void assemble(ApplicationBuilder& builder) {
    builder.registerFacility("http", makeHttpFacility())
        .registerFacility("updater", std::make_shared<facilities::UpdaterFacility>())
        .registerFacility("opener",
                          std::make_shared<facilities::OpenerFacility>(shell::openWithDefaultHandler));
    builder.registerCommand(
        std::string(commands::connectCommandName),
        commands::connectCommand(platform::makeSystemRegistry(), platform::makeSystemProcessStarter()));
    builder.setupHook(updateSetupHook);
    // The page asks for the statistics feed as soon as it runs, and the update check starts once
    // the window is up; both go to the feeds' host. Each finds a connection to it whose handshake
    // was made while the window and the page were loading (what is asked for is the host's root,
    // never a feed). Begun as the shell starts making the window, which is what it overlaps: it is
    // also what sets libcurl up, whose libraries would otherwise be loaded while the shell loads its
    // own.
    builder.startingHook(
        [] { sharedHttpClient().warmUp("https://" + std::string(build::webHost), feedHostConnections); });
}

} // namespace

namespace {

std::atomic<net::HttpClient*> madeHttpClient = nullptr;
std::atomic<bool> ending = false;

} // namespace

net::HttpClient& sharedHttpClient() {
    static net::HttpClient* client = madeHttpClient = new net::HttpClient();
    return *client;
}

namespace {

void stopHttpClient() {
    if (net::HttpClient* client = madeHttpClient) {
        client->stop();
    }
}

} // namespace

bool applicationEnding() {
    return ending;
}

int runLauncher(int argc, char** argv, const ContextFactory& buildContext) {
    // Standard output may be closed or a broken pipe; progress lines must never kill the launcher.
    platform::ensureStandardStreams();
    // What the program prints also goes to its log, for a player asking for help (the Windows
    // program has no console). No folder for it: no log, and nothing else changes.
    if (auto folder = platform::applicationStateFolder(launcherConfig().identifier)) {
        runtime::startProgramLog(*folder / "launcher.log");
    }

    ApplicationBuilder builder;
    // Start-up ends in no other way than a fatal stop with its message.
    try {
        assemble(builder);
    } catch (const std::exception& error) {
        fatalStop(std::string("the application could not be assembled: ") + error.what());
    }

    std::optional<std::expected<AppContext, std::string>> built;
    auto started = runtime::runOnThreadWithStack(runtime::contextThreadStackSize, [&] {
        try {
            built = buildContext();
        } catch (const std::exception& error) {
            built = std::unexpected(std::string(error.what()));
        }
    });
    if (!started) {
        fatalStop("unable to create thread with 8MiB stack: " + started.error());
    }
    if (!built || !*built) {
        fatalStop("the application context failed during its creation: " +
                  (built ? built->error() : std::string("no context was built")));
    }
    if (auto updater = setUpUpdater(*(*built)->config); !updater) {
        fatalStop("the updater facility failed to set up: " + updater.error());
    }
    const int status = builder.run(std::move(**built), argc, argv);
    ending = true;
    runExitCleanUp();
    // The I/O thread ends before the process does: a transfer it was still closing would otherwise
    // call into libcurl and OpenSSL while the exit handlers tear them down. (The update hand-over
    // ends the process without exit handlers, and the launcher lives on if it fails: it needs the
    // client until then.)
    stopHttpClient();
    return status;
}

} // namespace launcher::app
