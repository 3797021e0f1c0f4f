// The bare program's files, stored as they are: the static copy of the server list at "/" and
// the page's style sheets, fonts and pictures at their own paths.
#pragma once

#include <span>
#include <string_view>

namespace bench {

struct BareFile {
    std::string_view path;
    std::string_view bytes;
};

std::span<const BareFile> bareFiles();

} // namespace bench
