/*
 * Converts between one command-line string and an argument list, each function undoing the other's
 * quoting. Splitting is a single forward scan with a quoting flag; joining quotes an argument just
 * where the scan would otherwise break it up, drop it or misread a quote.
 */
#include "platform/posix/windows_command_line.hpp"

namespace launcher::platform {

std::vector<std::string> splitWindowsCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    std::size_t pos = 0;
    while (true) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) {
            ++pos;
        }
        if (pos == line.size()) {
            return arguments;
        }
        std::string argument;
        bool quoted = false;
        // An unclosed quote runs to the end of the line. A bare "" still enters this loop, so it
        // yields an empty argument.
        while (pos < line.size() && (quoted || (line[pos] != ' ' && line[pos] != '\t'))) {
            if (line[pos] == '\\') {
                std::size_t backslashes = 0;
                while (pos < line.size() && line[pos] == '\\') {
                    ++backslashes, ++pos;
                }
                if (pos < line.size() && line[pos] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote. Four
                    // give two backslashes and leave pos on the quote, which the next turn handles
                    // as a delimiter.
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        argument += '"';
                        ++pos;
                    }
                } else {
                    argument.append(backslashes, '\\');
                }
            } else if (line[pos] == '"') {
                if (quoted && pos + 1 < line.size() && line[pos + 1] == '"') {
                    argument += '"';
                    pos += 2;
                } else {
                    quoted = !quoted;
                    ++pos;
                }
            } else {
                argument += line[pos++];
            }
        }
        arguments.push_back(std::move(argument));
    }
}

std::string joinWindowsCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        // An empty argument is written as two quotes, so line is empty here just for the first
        // argument.
        if (!line.empty()) {
            line += ' ';
        }
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        std::size_t backslashes = 0;
        for (const char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes count double before a quote, and the quote itself takes one more.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\'); // before the closing quote
        line += '"';
    }
    return line;
}

} // namespace launcher::platform
