#include "run_program.hpp"

#include "encoding/utf16.hpp"
#include "support/win32/child_process.hpp"

namespace launcher::update::test {

ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    // The arguments here hold no quotes, so quoting those with blanks keeps each one whole.
    std::u16string tail;
    for (const auto& argument : arguments) {
        const std::u16string text = encoding::utf8ToUtf16(argument).value_or(u"\uFFFD");
        tail += (tail.empty() ? u"" : u" ") +
                (text.find(u' ') == std::u16string::npos ? text : u"\"" + text + u"\"");
    }
    const auto run = launcher::test::runChild(program, tail);
    if (!run) {
        return {-1, run.error()};
    }
    return {static_cast<int>(run->exitCode), run->output};
}

} // namespace launcher::update::test
