/*
 * Checks splitting a Windows command line into arguments and joining arguments into a line.
 * Splitting is compared with fixed results, and joining is then checked by splitting its output
 * again.
 */
#include "platform/posix/windows_command_line.hpp"

#include <gtest/gtest.h>

namespace launcher::platform {
namespace {

TEST(WindowsCommandLine, SplitsAsTheCRuntimeDoes) {
    // Backslashes are special just before a quote: three and a quote give one backslash and a
    // literal quote, two and a quote give one backslash and start a quoted part. In a\b\\c they
    // all stay.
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

TEST(WindowsCommandLine, JoinedArgumentsSplitBackAsTheyWere) {
    // An argument with spaces that ends in a backslash is the hard case: left single, that
    // backslash would escape the closing quote.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-a", "-b"},
        {""},
        {"a b", "", "c\td"},
        {R"(say "hi")", R"(\"quoted\")", R"(trailing\)", R"(two\\ )"},
        {R"(C:\Program Files\x\)", "--name=x y", "сервер"},
    };
    for (const auto& arguments : cases) {
        const std::string line = joinWindowsCommandLine(arguments);
        SCOPED_TRACE(line);
        EXPECT_EQ(splitWindowsCommandLine(line), arguments);
    }
    EXPECT_EQ(joinWindowsCommandLine({"-a", "b c", ""}), R"(-a "b c" "")");
}

} // namespace
} // namespace launcher::platform
