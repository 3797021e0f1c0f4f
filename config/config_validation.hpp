// Checks that the compiled-in settings are usable. A build with an invalid value fails at start-up,
// while the application context is built.
#pragma once

#include "config/launcher_config.hpp"

#include <expected>
#include <string>

namespace launcher {

std::expected<void, std::string> validateConfig(const LauncherConfig& config, std::string_view webHost);

// A DNS host name: dot-separated labels of letters, digits and inner hyphens.
bool isValidHostName(std::string_view host);

} // namespace launcher
