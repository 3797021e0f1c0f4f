/*
 * Converts registry values between their type, name and bytes and the text of a value line.
 * Reading takes the name first, then chooses a branch by what follows the equals sign; writing
 * chooses the form from the type and the shape of the data. The reading helpers share a position
 * that each moves past what it consumed, and a failure anywhere gives nullopt for the whole value.
 * A round trip can change the spelling: `dword:1` is written back as `dword:00000001`.
 */
#include "platform/posix/wine_hive_text.hpp"

#include "encoding/text.hpp"
#include "encoding/utf16.hpp"
#include "encoding/utf8.hpp"

#include <array>
#include <cstdio>

namespace launcher::platform {
namespace {

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// Wine writes only ASCII, but a hand-edited file may hold raw UTF-8.
std::size_t decodeRawCharacter(std::string_view text, std::size_t pos, std::u16string& out) {
    const encoding::Utf8Sequence sequence = encoding::readUtf8(text, pos);
    if (!sequence.wellFormed) {
        // The hive reader's own policy: a byte that starts no well-formed sequence is taken as a
        // Latin-1 character, and the next byte is read afresh.
        out.push_back(static_cast<unsigned char>(text[pos]));
        // The result is the number of bytes consumed, by which the caller advances; at least one,
        // so its loop moves on.
        return 1;
    }
    encoding::appendUtf16(out, sequence.codePoint);
    return sequence.length;
}

// `width` is a minimum, filled up with zeros: 0xe9 gives `e9` at width 1 and `00e9` at width 4.
// The buffer has room for all 16 digits of the largest value.
void appendHex(std::string& out, unsigned long long value, int width) {
    std::array<char, 24> buffer{};
    const int length = std::snprintf(buffer.data(), buffer.size(), "%0*llx", width, value);
    out.append(buffer.data(), static_cast<std::size_t>(length));
}

// The low byte comes first, so 41 00 gives `A`. An odd last byte would be dropped, which is why
// formatHiveValue checks for an even size first.
std::u16string unitsOf(const std::vector<std::uint8_t>& data) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    return units;
}

// Consulted only for writing; parseHiveValue accepts `str(N):` with any type number.
bool isStringType(std::uint32_t type) {
    return type == 1 || type == 2 || type == 7;
}

// "(N):" after "str" or "hex"; moves `pos` past it.
std::optional<std::uint32_t> parseTypeSuffix(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != '(') {
        return std::nullopt;
    }
    std::uint32_t type = 0;
    std::size_t digits = 0;
    // Eight digits fill 32 bits, so the type cannot overflow; a ninth digit stays unread and fails
    // the check for `):`.
    for (++pos; pos < text.size() && encoding::isHexDigit(text[pos]) && digits < 8; ++pos, ++digits) {
        type = type * 16 + static_cast<unsigned>(encoding::hexDigitValue(text[pos]));
    }
    if (digits == 0 || text.substr(pos, 2) != "):") {
        return std::nullopt;
    }
    pos += 2;
    return type;
}

// Reads one- or two-digit bytes separated by commas, with blanks and line continuations between
// them. `01,2,` followed by a continuation and `03` gives 01 02 03. Empty text gives no bytes, and
// a comma at the end is accepted.
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
    const auto skipBlanks = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
            ++pos;
        }
    };
    while (true) {
        skipBlanks();
        if (pos == text.size()) {
            return bytes;
        }
        // A continuation is a backslash directly before the newline with which the hive reader
        // joined the lines. A backslash at the very end matches neither this nor a digit, so the
        // value is refused.
        if (text.substr(pos, 2) == "\\\n") {
            pos += 2;
            continue;
        }
        if (!encoding::isHexDigit(text[pos])) {
            return std::nullopt;
        }
        unsigned byte = static_cast<unsigned>(encoding::hexDigitValue(text[pos++]));
        // At most two digits make a byte; in `123` the 3 is then found where a comma should be,
        // and the value fails.
        if (pos < text.size() && encoding::isHexDigit(text[pos])) {
            byte = byte * 16 + static_cast<unsigned>(encoding::hexDigitValue(text[pos++]));
        }
        bytes.push_back(static_cast<std::uint8_t>(byte));
        skipBlanks();
        // After a byte come a comma, a continuation or the end. A continuation is left for the
        // next round to skip.
        if (pos < text.size() && text[pos] == ',') {
            ++pos;
        } else if (pos < text.size() && text.substr(pos, 2) != "\\\n") {
            return std::nullopt;
        }
    }
}

} // namespace

// For example, `A` gives 41 00 00 00, and empty text gives just the two zero bytes of the
// terminator.
std::vector<std::uint8_t> hiveStringData(std::u16string_view text) {
    std::vector<std::uint8_t> data;
    data.reserve(2 * (text.size() + 1));
    for (const char16_t unit : text) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

std::string escapeHiveText(std::u16string_view text, std::string_view quoted) {
    // Indexed by the control character: 10 finds `n`, 27 finds `e`. A dot means there is no letter
    // for it and octal is used.
    static constexpr std::string_view cEscapes = ".......abtnvfr.............e....";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool hasNext = i + 1 < text.size();
        const char16_t next = hasNext ? text[i + 1] : u'\0';
        if (unit > 127) {
            // The reader takes up to four hex digits. U+00E9 before `a` is written `\x00e9a`,
            // since `\xe9a` would read back as the single unit 0xe9a; before `z`, `\xe9` is
            // enough. Surrogates are escaped one unit at a time.
            const bool nextIsHex = hasNext && encoding::hexDigitValue(next) >= 0;
            out += "\\x";
            appendHex(out, unit, nextIsHex ? 4 : 1);
        } else if (unit < 32) {
            out += '\\';
            if (cEscapes[unit] != '.') {
                out += cEscapes[unit];
            } else {
                // The same care for octal, where the reader takes up to three digits: character 1
                // before `2` becomes `\0012`, as `\12` would read back as a newline.
                const bool nextIsOctal = hasNext && next >= u'0' && next <= u'7';
                std::array<char, 8> buffer{};
                const int length = std::snprintf(buffer.data(), buffer.size(), nextIsOctal ? "%03o" : "%o",
                                                 static_cast<unsigned>(unit));
                out.append(buffer.data(), static_cast<std::size_t>(length));
            }
        } else {
            const char c = static_cast<char>(unit);
            if (c == '\\' || quoted.find(c) != std::string_view::npos) {
                out += '\\';
            }
            out += c;
        }
    }
    return out;
}

// `pos` must be past the opening delimiter on entry. On nullopt it stays wherever reading stopped,
// so callers give up rather than go on from it.
std::optional<std::u16string> unescapeHiveText(std::string_view text, std::size_t& pos, char endChar) {
    std::u16string out;
    while (pos < text.size() && text[pos] != endChar) {
        const char c = text[pos];
        if (c != '\\') {
            if (static_cast<unsigned char>(c) < 0x80) {
                out.push_back(static_cast<char16_t>(c));
                ++pos;
            } else {
                pos += decodeRawCharacter(text, pos, out);
            }
            continue;
        }
        if (++pos == text.size()) {
            return std::nullopt;
        }
        // The character after the backslash is consumed here, so an escaped `endChar` never
        // reaches the loop condition and cannot end the text.
        const char e = text[pos++];
        switch (e) {
        case 'a':
            out.push_back(u'\a');
            break;
        case 'b':
            out.push_back(u'\b');
            break;
        case 'e':
            out.push_back(u'\x1b');
            break;
        case 'f':
            out.push_back(u'\f');
            break;
        case 'n':
            out.push_back(u'\n');
            break;
        case 'r':
            out.push_back(u'\r');
            break;
        case 't':
            out.push_back(u'\t');
            break;
        case 'v':
            out.push_back(u'\v');
            break;
        case 'x': {
            // `\x` without a hex digit after it stands for a plain `x`.
            if (pos == text.size() || !encoding::isHexDigit(text[pos])) {
                out.push_back(u'x');
                break;
            }
            unsigned unit = 0;
            // Stopping at four digits keeps the value within one UTF-16 unit and leaves a
            // following hex digit as text.
            for (int digits = 0; digits < 4 && pos < text.size() && encoding::isHexDigit(text[pos]);
                 ++digits) {
                unit = unit * 16 + static_cast<unsigned>(encoding::hexDigitValue(text[pos++]));
            }
            out.push_back(static_cast<char16_t>(unit));
            break;
        }
        default:
            if (isOctalDigit(e)) {
                // `e` is the first of up to three octal digits: `\101` gives 65, which is `A`. The
                // largest, `\777`, is 511 and still fits the unit.
                unsigned unit = static_cast<unsigned>(e - '0');
                for (int digits = 1; digits < 3 && pos < text.size() && isOctalDigit(text[pos]); ++digits) {
                    unit = unit * 8 + static_cast<unsigned>(text[pos++] - '0');
                }
                out.push_back(static_cast<char16_t>(unit));
            } else {
                // Any other escaped character stands for itself: `\\`, `\"`, `\[`, `\]`.
                pos -= 1;
                pos += decodeRawCharacter(text, pos, out);
            }
        }
    }
    // The text ran out before `endChar`; otherwise `pos` stands on it and is moved past it.
    if (pos == text.size()) {
        return std::nullopt;
    }
    ++pos;
    return out;
}

std::string formatHiveValue(const HiveValue& value) {
    std::string out;
    if (value.name.empty()) {
        out = "@=";
    } else {
        out.append("\"").append(escapeHiveText(value.name, "\"")).append("\"=");
    }
    const std::size_t size = value.data.size();
    // The quoted form cannot show an odd byte or a missing terminator, so string data with either
    // is written as hex, which keeps every byte. NULs inside the data are fine: they come out as
    // octal escapes.
    if (isStringType(value.type) && size >= 2 && size % 2 == 0 && value.data[size - 1] == 0 &&
        value.data[size - 2] == 0) {
        // Type 1 is what the reader assumes for a bare quoted string; the others need their
        // number, as in `str(2):`.
        if (value.type != 1) {
            out += "str(";
            appendHex(out, value.type, 1);
            out += "):";
        }
        std::u16string units = unitsOf(value.data);
        units.pop_back(); // the terminating NUL is implied by the string form
        return out + "\"" + escapeHiveText(units, "\"") + "\"";
    }
    // Type 4 with any other size falls through to `hex(4):`, since the dword form always reads
    // back as four bytes.
    if (value.type == 4 && size == 4) {
        // The data is little-endian: 02 01 00 00 gives 0x102. The top byte is widened before its
        // shift so that it does not land in the sign bit of an int.
        const unsigned long dword = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                    (static_cast<unsigned long>(value.data[3]) << 24);
        out += "dword:";
        appendHex(out, dword, 8);
        return out;
    }
    if (value.type == 3) {
        out += "hex:";
    } else {
        out += "hex(";
        appendHex(out, value.type, 1);
        out += "):";
    }
    // Wine breaks hex data after the comma that takes a line past 76 characters.
    std::size_t count = out.size();
    for (std::size_t i = 0; i < size; ++i) {
        appendHex(out, value.data[i], 2);
        count += 2;
        if (i + 1 < size) {
            out += ',';
            // Tested only after a comma, so the last byte is never followed by a continuation. A
            // continued line starts at 2 for its indent and gains 3 per byte, so it breaks after
            // 25 bytes, at 77.
            if (++count > 76) {
                out += "\\\n  ";
                count = 2;
            }
        }
    }
    return out;
}

std::optional<HiveValue> parseHiveValue(std::string_view text) {
    HiveValue value;
    std::size_t pos = 0;
    if (text.starts_with("@=")) {
        pos = 2;
    } else if (text.starts_with('"')) {
        pos = 1;
        auto name = unescapeHiveText(text, pos, '"');
        // The name must be followed directly by the equals sign; a blank between them makes the
        // line unreadable.
        if (!name || pos == text.size() || text[pos] != '=') {
            return std::nullopt;
        }
        value.name = std::move(*name);
        ++pos;
    } else {
        return std::nullopt;
    }
    // Used for telling the forms apart; the parsers below mostly work with positions in the whole
    // `text`.
    const std::string_view rest = text.substr(pos);
    const auto parseString = [&](std::size_t at, std::uint32_t type) -> std::optional<HiveValue> {
        if (at >= text.size() || text[at] != '"') {
            return std::nullopt;
        }
        ++at;
        auto units = unescapeHiveText(text, at, '"');
        // The closing quote must be the last character, so trailing blanks or comments are
        // refused. hiveStringData puts back the terminator that the quoted form leaves out.
        if (!units || at != text.size()) {
            return std::nullopt;
        }
        value.type = type;
        value.data = hiveStringData(*units);
        return value;
    };
    if (rest.starts_with('"')) {
        return parseString(pos, 1);
    }
    if (rest.starts_with("str")) {
        std::size_t at = pos + 3;
        const auto type = parseTypeSuffix(text, at);
        if (!type) {
            return std::nullopt;
        }
        return parseString(at, *type);
    }
    if (rest.starts_with("dword:")) {
        const std::string_view digits = rest.substr(6);
        // One to eight digits fit 32 bits; fewer than eight are read as if zeros stood in front.
        if (digits.empty() || digits.size() > 8) {
            return std::nullopt;
        }
        unsigned long dword = 0;
        for (const char c : digits) {
            if (!encoding::isHexDigit(c)) {
                return std::nullopt;
            }
            dword = dword * 16 + static_cast<unsigned>(encoding::hexDigitValue(c));
        }
        value.type = 4;
        // Stored low byte first, so `dword:00000102` gives 02 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) {
            value.data.push_back(static_cast<std::uint8_t>((dword >> shift) & 0xFF));
        }
        return value;
    }
    if (rest.starts_with("hex")) {
        std::size_t at = pos + 3;
        // A bare `hex:` means type 3; any other type has its number in brackets, as in `hex(7):`.
        if (text.substr(at, 1) == ":") {
            value.type = 3;
            ++at;
        } else {
            const auto type = parseTypeSuffix(text, at);
            if (!type) {
                return std::nullopt;
            }
            value.type = *type;
        }
        auto bytes = parseHexBytes(text.substr(at));
        if (!bytes) {
            return std::nullopt;
        }
        value.data = std::move(*bytes);
        return value;
    }
    return std::nullopt;
}

} // namespace launcher::platform
