#include "platform/posix/windows_command_line.hpp"

#include <gtest/gtest.h>

namespace launcher::platform {
namespace {

TEST(WindowsCommandLine, SplitsAsTheCRuntimeDoes) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"  \t ", {}},
        {"/S /D=C:\\Program Files\\x", {"/S", "/D=C:\\Program", "Files\\x"}},
        {R"("C:\Program Files\x" /q)", {"C:\\Program Files\\x", "/q"}},
        {R"(a\\\"b)", {"a\\\"b"}},
        {R"(a\\"b c" d)", {"a\\b c", "d"}},
        {R"(a\b\\c)", {"a\\b\\\\c"}},
        {R"("a""b" "")", {"a\"b", ""}},
        {R"(LAUNCHAPPARGS="" x)", {"LAUNCHAPPARGS=", "x"}},
    };
    for (const auto& [line, arguments] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(splitWindowsCommandLine(line), arguments);
    }
}

} // namespace
} // namespace launcher::platform
