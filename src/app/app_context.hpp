// Everything the running application reads and never changes: settings, page assets, permissions.
#pragma once

#include "assets/asset_store.hpp"
#include "config/launcher_config.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace launcher::app {

struct AppContext {
    const LauncherConfig* config = nullptr;
    std::shared_ptr<const assets::AssetStore> assets;
};

using ContextFactory = std::function<std::expected<AppContext, std::string>()>;

// Builds the context from the compiled-in settings; fails when a build value is invalid.
std::expected<AppContext, std::string> buildDefaultContext();

} // namespace launcher::app
