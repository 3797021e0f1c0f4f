#include "app/application_builder.hpp"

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
    hooks.serveAsset = [](std::string_view) {
        shell::AssetAnswer answer;
        const std::string page =
            R"(<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Тарвель</title>
<style>html,body{margin:0;background:transparent}main{width:1280px;height:720px;background:#141414;border-radius:20px}</style>
</head><body><main></main></body></html>)";
        answer.headers = {{"Content-Type", "text/html"},
                          {"Access-Control-Allow-Origin", std::string(shell::assetOrigin())}};
        answer.body.assign(page.begin(), page.end());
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
