// The prefix's own `wine reg`, the way to the registry while a wineserver holds it (also one in a
// sandbox: see commandReaching).
#pragma once

#include "platform/posix/wine_hive_text.hpp"
#include "platform/posix/wine_prefix.hpp"
#include "platform/registry.hpp"

#include <expected>
#include <string_view>
#include <vector>

namespace launcher::platform {

class WineRegTool {
public:
    explicit WineRegTool(WinePrefix prefix) : m_prefix(std::move(prefix)) {}

    // Creates the key with no values, through `reg import` of a file naming only the key. (Wine's
    // `reg add KEY /f` would also give it an empty default value.)
    std::expected<void, RegistryError> createKey(std::u16string_view subKey) const;

    // The key's values, through `reg export` (which keeps text beyond ASCII, where `reg query`
    // prints "?"); NotFound when the key is missing. Wine's export drops a string's trailing NULs.
    std::expected<std::vector<HiveValue>, RegistryError> exportKey(std::u16string_view subKey) const;

    // `reg add HKCU\subKey /v name /t REG_SZ /d text /f`. Text holding a NUL cannot be passed.
    std::expected<void, RegistryError> setString(std::u16string_view subKey, std::u16string_view name,
                                                 std::u16string_view text) const;

private:
    // `wine reg ARGUMENTS`, reaching `server` when one runs. Unavailable: no Wine, or the running
    // server cannot be reached.
    std::expected<void, RegistryError> run(const std::optional<RunningServer>& server,
                                           std::vector<std::string> arguments) const;

    WinePrefix m_prefix;
};

} // namespace launcher::platform
