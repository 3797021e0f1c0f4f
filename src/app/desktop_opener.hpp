// Opens a URI with the desktop's default handler.
#pragma once

#include <expected>
#include <string>

namespace launcher::app {

std::expected<void, std::string> openWithDefaultHandler(const std::string& uri);

} // namespace launcher::app
