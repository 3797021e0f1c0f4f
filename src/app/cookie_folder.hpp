// Where the page's HTTP fetch keeps its cookies.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace launcher::app {

// The per-user application folder of `identifier`, which holds the cookie file ".cookies". None
// when the system gives the user no such folder: the cookies then live in memory for this run
// only, never in a shared folder such as the temporary one, where others could read or plant them.
std::optional<std::filesystem::path> cookieFolder(std::string_view identifier);

} // namespace launcher::app
