#include "runtime/log_file.hpp"
#include "runtime/program_log.hpp"
#include "support/temp_dir.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace launcher::runtime {
namespace {

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Past its bound the file becomes the one older file kept (the one before that is gone), and a new
// one begins: the newest lines are always there, in order, and the two files stay bounded.
TEST(LogFile, KeepsTheNewestLinesInTwoBoundedFiles) {
    const test::TempDir folder;
    const auto file = folder.path() / "state" / "launcher.log";
    {
        LogFile log(file, 40);
        for (int i = 0; i < 10; ++i) {
            log.write("line " + std::to_string(i) + " of ten"); // 14 bytes with its end
        }
    }
    EXPECT_EQ(contentOf(LogFile::olderFile(file)), "line 6 of ten\nline 7 of ten\n");
    EXPECT_EQ(contentOf(file), "line 8 of ten\nline 9 of ten\n");
    // A later run goes on in the same file, under the same bound.
    LogFile again(file, 40);
    again.write("next run");
    again.write("and more");
    EXPECT_EQ(contentOf(LogFile::olderFile(file)), "line 8 of ten\nline 9 of ten\nnext run\n");
    EXPECT_EQ(contentOf(file), "and more\n");
}

// No place for the log: nothing is written, nothing throws, and nothing more is tried.
TEST(LogFile, AFolderThatCannotBeMadeMeansNoLog) {
    const test::TempDir folder;
    std::ofstream(folder.path() / "taken") << "a file where the folder would be";
    LogFile log(folder.path() / "taken" / "launcher.log");
    log.write("lost");
    log.write("lost too");
    EXPECT_EQ(contentOf(folder.path() / "taken"), "a file where the folder would be");
}

TEST(ProgramLog, LinesCarryTheirTimeAndStreamAndNoSecret) {
    using namespace std::chrono;
    const auto at = sys_days{year{2027} / 1 / 2} + hours(7) + minutes(49) + seconds(1) + milliseconds(23);
    hideFromLog("0123456789abcdef0123456789abcdef");
    const struct {
        platform::OutputStream stream;
        std::string_view line;
        std::string_view logged;
    } cases[] = {
        {platform::OutputStream::Error, "update task failed at check: Http(\"503\")",
         "2027-01-02T07:49:01.023Z err: update task failed at check: Http(\"503\")"},
        {platform::OutputStream::Output, "downloaded 1 from None",
         "2027-01-02T07:49:01.023Z out: downloaded 1 from None"},
        {platform::OutputStream::Error,
         "key 0123456789abcdef0123456789abcdef twice 0123456789abcdef0123456789abcdef",
         "2027-01-02T07:49:01.023Z err: key [hidden] twice [hidden]"},
        {platform::OutputStream::Error, "request headers: Accept: */*, Cookie: session=s3cr3t; a=b",
         "2027-01-02T07:49:01.023Z err: request headers: Accept: */*, Cookie: [hidden]"},
        {platform::OutputStream::Error, "set-cookie: id=1",
         "2027-01-02T07:49:01.023Z err: set-cookie: [hidden]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logLine(at, c.stream, c.line), c.logged);
    }
}

} // namespace
} // namespace launcher::runtime
