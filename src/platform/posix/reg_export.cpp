#include "platform/posix/reg_export.hpp"

#include "encoding/text.hpp"

#include <optional>

namespace launcher::platform {
namespace {

// A quoted text starting after its opening quote; `pos` ends past the closing quote.
std::optional<std::u16string> readQuoted(std::u16string_view line, std::size_t& pos) {
    std::u16string out;
    while (pos < line.size() && line[pos] != u'"') {
        // A backslash at the very end has nothing to escape and is kept as text; the missing
        // closing quote then makes the result nullopt.
        if (line[pos] != u'\\' || pos + 1 == line.size()) {
            out.push_back(line[pos++]);
            continue;
        }
        const char16_t escaped = line[pos + 1];
        pos += 2;
        switch (escaped) {
        case u'n':
            out.push_back(u'\n');
            break;
        case u'r':
            out.push_back(u'\r');
            break;
        case u'0':
            out.push_back(u'\0');
            break;
        case u'\\':
        case u'"':
            out.push_back(escaped);
            break;
        default:
            // An unknown escape keeps its backslash, so \x stays two characters.
            out.push_back(u'\\');
            out.push_back(escaped);
        }
    }
    // The line ended before a closing quote.
    if (pos == line.size()) {
        return std::nullopt;
    }
    ++pos;
    return out;
}

std::optional<std::vector<std::uint8_t>> readHexBytes(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char16_t c = text[pos];
        if (c == u',' || c == u' ' || c == u'\t' || c == u'\\') {
            ++pos;
            continue;
        }
        const int high = encoding::hexDigitValue(c);
        // A single digit at the end has no partner and fails, as does a pair split by a separator.
        const int low = pos + 1 < text.size() ? encoding::hexDigitValue(text[pos + 1]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        pos += 2;
    }
    return bytes;
}

// Splits a line into a name and data. "@=" leaves the name empty, for the key's default value; the
// form of the data then sets the type: quoted text 1, dword 4, hex 3, and hex(N) the number N in
// hexadecimal.
std::optional<HiveValue> readValue(std::u16string_view text) {
    HiveValue value;
    std::size_t pos = 0;
    if (text.starts_with(u"@=")) {
        pos = 2;
    } else if (text.starts_with(u'"')) {
        pos = 1;
        auto name = readQuoted(text, pos);
        // The bounds check guards text[pos], since a line may end right after the name's closing
        // quote.
        if (!name || pos == text.size() || text[pos] != u'=') {
            return std::nullopt;
        }
        value.name = std::move(*name);
        ++pos;
    } else {
        return std::nullopt;
    }
    const std::u16string_view rest = text.substr(pos);
    if (rest.starts_with(u'"')) {
        std::size_t at = 1;
        auto units = readQuoted(rest, at);
        // Anything after the closing quote makes the line unreadable.
        if (!units || at != rest.size()) {
            return std::nullopt;
        }
        value.type = 1;
        value.data = hiveStringData(*units);
        return value;
    }
    // Fourteen characters are the six of "dword:" and exactly eight digits, which fill 32 bits
    // without overflow.
    if (rest.starts_with(u"dword:") && rest.size() == 14) {
        std::uint32_t dword = 0;
        for (const char16_t c : rest.substr(6)) {
            const int digit = encoding::hexDigitValue(c);
            if (digit < 0) {
                return std::nullopt;
            }
            dword = dword * 16 + static_cast<std::uint32_t>(digit);
        }
        value.type = 4;
        // Stored lowest byte first: dword:0000002a becomes 2A 00 00 00.
        for (int shift = 0; shift < 32; shift += 8) {
            value.data.push_back(static_cast<std::uint8_t>(dword >> shift));
        }
        return value;
    }
    std::size_t at = 0;
    if (rest.starts_with(u"hex:")) {
        value.type = 3;
        at = 4;
    } else if (rest.starts_with(u"hex(")) {
        const std::size_t close = rest.find(u"):");
        // Position 4 would mean no digits between the brackets, and beyond 12 there would be more
        // than eight, too many for 32 bits. In "hex(7):" the bracket closes at 5, so the type is 7
        // and the data starts at 7.
        if (close == std::u16string_view::npos || close == 4 || close > 12) {
            return std::nullopt;
        }
        for (const char16_t c : rest.substr(4, close - 4)) {
            const int digit = encoding::hexDigitValue(c);
            if (digit < 0) {
                return std::nullopt;
            }
            value.type = value.type * 16 + static_cast<std::uint32_t>(digit);
        }
        at = close + 2;
    } else {
        return std::nullopt;
    }
    auto bytes = readHexBytes(rest.substr(at));
    if (!bytes) {
        return std::nullopt;
    }
    value.data = std::move(*bytes);
    return value;
}

} // namespace

std::expected<std::vector<HiveValue>, std::string> parseRegExport(std::string_view bytes,
                                                                  std::u16string_view keyName) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE) {
        return std::unexpected("not a UTF-16LE export");
    }
    std::u16string text;
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    std::vector<std::u16string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(u'\n', start);
        end = end == std::u16string::npos ? text.size() : end;
        std::u16string_view line = std::u16string_view(text).substr(start, end - start);
        if (line.ends_with(u'\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    if (lines.empty() || lines.front() != u"Windows Registry Editor Version 5.00") {
        return std::unexpected("not a registry export");
    }
    std::vector<HiveValue> values;
    bool inSection = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        if (line.starts_with(u'[')) {
            inSection = line.ends_with(u']') &&
                        encoding::equalsIgnoringAsciiCase(line.substr(1, line.size() - 2), keyName);
            continue;
        }
        if (!inSection || line.empty()) {
            continue;
        }
        std::u16string logical(line);
        // Only hex data runs on: a quoted string ends with its quote, a dword with a digit.
        while (logical.ends_with(u'\\') && i + 1 < lines.size()) {
            logical += lines[++i];
        }
        auto value = readValue(logical);
        if (!value) {
            return std::unexpected("unreadable value line " + std::to_string(i + 1));
        }
        values.push_back(std::move(*value));
    }
    return values;
}

} // namespace launcher::platform
