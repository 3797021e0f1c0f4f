// Serves the asset origin to WebKit through a custom URI scheme.
#pragma once

#include "shell/shell.hpp"

#include <webkit2/webkit2.h>

namespace launcher::shell::gtk {

inline constexpr const char* assetScheme = "tarvel";

void registerAssetScheme(WebKitWebContext* context,
                         const std::function<AssetAnswer(std::string_view)>& serve);

} // namespace launcher::shell::gtk
