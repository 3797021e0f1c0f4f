#include "app/startup.hpp"

#include "app/application_builder.hpp"
#include "app/update_task.hpp"
#include "runtime/sized_thread.hpp"

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>

namespace launcher::app {

namespace {

[[noreturn]] void fatalStop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::exit(fatalExitStatus);
}

} // namespace

int runLauncher(int argc, char** argv, const ContextFactory& buildContext) {
    // Standard output may be closed or a broken pipe; progress lines must never kill the launcher.
    std::signal(SIGPIPE, SIG_IGN);

    ApplicationBuilder builder;
    builder.registerFacility("http").registerFacility("updater").registerFacility("opener");
    builder.setupHook([](const AppHandle& handle) { spawnUpdateTask(handle); });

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
    return builder.run(std::move(**built), argc, argv);
}

} // namespace launcher::app
