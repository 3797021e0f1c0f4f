/*
 * Validates the compiled-in configuration against the build's web host, then pairs a pointer to it
 * with a shared asset store, or returns the validation error.
 */
#include "app/app_context.hpp"

#include "build_settings.hpp"
#include "config/config_validation.hpp"
#include "launcher_page_assets.hpp"

namespace launcher::app {

std::expected<AppContext, std::string> buildDefaultContext() {
    const LauncherConfig& config = launcherConfig();
    if (auto valid = validateConfig(config, build::webHost); !valid) {
        return std::unexpected(valid.error());
    }
    return AppContext{&config, std::make_shared<const assets::AssetStore>(assets::pageAssets())};
}

} // namespace launcher::app
