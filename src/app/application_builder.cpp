#include "app/application_builder.hpp"

#include "assets/asset_server.hpp"
#include "bridge/bridge.hpp"
#include "bridge/message.hpp"
#include "bridge/scripts.hpp"
#include "config/permission_set.hpp"
#include "facilities/window_facility.hpp"
#include "runtime/main_thread.hpp"
#include "runtime/program_log.hpp"
#include "shell/shell.hpp"

#include <stdexcept>

namespace launcher::app {

namespace {

shell::AssetAnswer answerFromStore(const assets::AssetStore& store, std::string_view url) {
    assets::AssetResponse response = assets::serveAsset(store, url, shell::assetOrigin());
    shell::AssetAnswer answer;
    answer.status = response.status;
    for (auto& header : response.headers) {
        answer.headers.emplace_back(std::move(header.name), std::move(header.value));
    }
    answer.body = std::move(response.body);
    return answer;
}

} // namespace

ApplicationBuilder& ApplicationBuilder::registerFacility(std::string name,
                                                         std::shared_ptr<bridge::Facility> facility) {
    m_facilities.emplace_back(std::move(name), std::move(facility));
    return *this;
}

ApplicationBuilder& ApplicationBuilder::registerCommand(std::string name, bridge::Command command) {
    m_commands.emplace_back(std::move(name), std::move(command));
    return *this;
}

ApplicationBuilder& ApplicationBuilder::setupHook(SetupHook hook) {
    m_setupHook = std::move(hook);
    return *this;
}

ApplicationBuilder& ApplicationBuilder::startingHook(std::function<void()> hook) {
    m_startingHook = std::move(hook);
    return *this;
}

int ApplicationBuilder::run(AppContext context, int argc, char** argv) {
    const LauncherConfig& config = *context.config;
    bridge::CommandTable commands;
    for (const auto& [name, command] : m_commands) {
        if (!commands.add(name, command)) {
            throw std::logic_error("the command " + name + " is registered twice");
        }
    }
    bridge::Dispatcher dispatcher(permissionSet(), shell::allowedPageOrigins(config), std::move(commands));
    for (const auto& [name, facility] : m_facilities) {
        if (!dispatcher.registerFacility(name, facility)) {
            throw std::logic_error("the facility " + name + " is registered twice");
        }
    }
    // The shell's own window operations.
    (void)dispatcher.registerFacility("window",
                                      std::make_shared<facilities::WindowFacility>(shell::findWindow));
    const bridge::Bridge bridge(dispatcher, bridge::generateCallKey());
    runtime::hideFromLog(bridge.callKey());

    AppHandle handle{&context, std::vector<std::string>(argv, argv + argc)};
    shell::ShellHooks hooks;
    hooks.serveAsset = [assets = context.assets](std::string_view url) {
        return answerFromStore(*assets, url);
    };
    hooks.initScript = [&bridge](const shell::WindowControls& window) {
        return bridge::makeInjectedScript(window.label(), window.label(), bridge.callKey(),
                                          shell::pagePostExpression());
    };
    hooks.onPageMessage = [&bridge](shell::PageMessage message, shell::Reply reply) {
        const bridge::CallOrigin origin{message.window.label(), message.window.label(), message.pageUrl};
        // Facilities may answer from other threads; WebKit is answered on the main thread only.
        bridge.receive(message.body, origin, [reply = std::move(reply)](std::string text) {
            runtime::postToMainThread([reply, text = std::move(text)] { reply(text); });
        });
    };
    hooks.onStarting = m_startingHook;
    hooks.onReady = [this, &handle] {
        if (m_setupHook) {
            m_setupHook(handle);
        }
    };
    return shell::runShell(config, std::move(hooks), argc, argv);
}

} // namespace launcher::app
