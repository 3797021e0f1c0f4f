/*
 * Collects the libcurl settings a test build takes from two environment variables; when the build
 * constant is false neither is read and both fields stay empty.
 */
#include "net/test_hooks.hpp"

#include "build_settings.hpp"
#include "platform/environment.hpp"

#include <string_view>

namespace launcher::net {

TestHooks readTestHooks() {
    TestHooks hooks;
    if constexpr (build::testHooks) {
        // As UTF-8, which is what libcurl takes for the file name.
        if (auto ca = platform::environmentVariable("LAUNCHER_TEST_CA_FILE")) {
            hooks.caFile = std::move(*ca);
        }
        if (const auto mapping = platform::environmentVariable("LAUNCHER_TEST_CONNECT_TO")) {
            std::string_view rest(*mapping);
            while (!rest.empty()) {
                const auto comma = rest.find(',');
                const std::string_view entry = rest.substr(0, comma);
                if (!entry.empty()) {
                    hooks.connectTo.emplace_back(entry);
                }
                // "a,,b" yields "a", "" and "b", of which the empty one is not stored; after the
                // last entry the rest becomes empty, which ends the loop.
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
        }
    }
    return hooks;
}

} // namespace launcher::net
