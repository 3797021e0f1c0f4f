#include "net/test_hooks.hpp"

#include "build_settings.hpp"

#include <cstdlib>
#include <string_view>

namespace launcher::net {

TestHooks readTestHooks() {
    TestHooks hooks;
    if constexpr (build::testHooks) {
        if (const char* ca = std::getenv("LAUNCHER_TEST_CA_FILE"); ca != nullptr) {
            hooks.caFile = ca;
        }
        if (const char* mapping = std::getenv("LAUNCHER_TEST_CONNECT_TO"); mapping != nullptr) {
            std::string_view rest(mapping);
            while (!rest.empty()) {
                const auto comma = rest.find(',');
                const std::string_view entry = rest.substr(0, comma);
                if (!entry.empty()) {
                    hooks.connectTo.emplace_back(entry);
                }
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
        }
    }
    return hooks;
}

} // namespace launcher::net
