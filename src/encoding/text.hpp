// Small text edits shared by every layer.
#pragma once

#include <string>
#include <string_view>

namespace launcher::encoding {

// Replaces every occurrence of `from` (not empty) with `to`, left to right; a replacement is never
// searched again.
void replaceAll(std::string& text, std::string_view from, std::string_view to);

} // namespace launcher::encoding
