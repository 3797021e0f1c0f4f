#include "app/application_builder.hpp"

#include "assets/asset_server.hpp"
#include "shell/shell.hpp"

namespace launcher::app {

ApplicationBuilder& ApplicationBuilder::registerFacility(std::string name) {
    m_facilities.push_back(std::move(name));
    return *this;
}

ApplicationBuilder& ApplicationBuilder::setupHook(SetupHook hook) {
    m_setupHook = std::move(hook);
    return *this;
}

int ApplicationBuilder::run(AppContext context, int argc, char** argv) {
    AppHandle handle{&context, std::vector<std::string>(argv, argv + argc)};
    shell::ShellHooks hooks;
    hooks.serveAsset = [assets = context.assets](std::string_view url) {
        assets::AssetResponse response = assets::serveAsset(*assets, url, shell::assetOrigin());
        shell::AssetAnswer answer;
        answer.status = response.status;
        for (auto& header : response.headers) {
            answer.headers.emplace_back(std::move(header.name), std::move(header.value));
        }
        answer.body = std::move(response.body);
        return answer;
    };
    hooks.onReady = [this, &handle] {
        if (m_setupHook) {
            m_setupHook(handle);
        }
    };
    return shell::runShell(*context.config, std::move(hooks), argc, argv);
}

} // namespace launcher::app
