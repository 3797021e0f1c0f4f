#include "update/version.hpp"

#include "encoding/text.hpp"

#include <algorithm>

namespace launcher::update {

namespace {

// Empty text is not a number, so parts left blank, as in "1..3", are rejected by parseNumber.
bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), encoding::isAsciiDigit);
}

bool isIdentifierChar(char c) {
    return encoding::isAsciiDigit(c) || encoding::isAsciiLetter(c) || c == '-';
}

std::string quote(std::string_view text) {
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

std::expected<std::uint64_t, std::string> parseNumber(std::string_view part, std::string_view name) {
    if (!isDigits(part)) {
        return std::unexpected("the " + std::string(name) + " version number " + quote(part) +
                               " is not a number");
    }
    if (part.size() > 1 && part.front() == '0') {
        return std::unexpected("the " + std::string(name) + " version number " + quote(part) +
                               " has a leading zero");
    }
    std::uint64_t value = 0;
    for (const char c : part) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, because unsigned overflow would wrap silently. With
        // 1844674407370955161 read so far, a next digit of 5 gives exactly UINT64_MAX and passes,
        // while 6 lowers the limit to ...160 and fails.
        if (value > (UINT64_MAX - digit) / 10) {
            return std::unexpected("the " + std::string(name) + " version number " + quote(part) +
                                   " is too large");
        }
        value = value * 10 + digit;
    }
    return value;
}

// Splits at the dots and checks each piece. A leading, trailing or double dot yields an empty
// piece and fails, and so does empty text, as in "1.0.0-". With numericLeadingZeroAllowed false,
// "01" is refused, but "0" and "0a" are fine.
std::expected<std::vector<std::string>, std::string>
parseIdentifiers(std::string_view text, std::string_view what, bool numericLeadingZeroAllowed) {
    std::vector<std::string> identifiers;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        // When there is no further dot, npos as the length takes the rest of the text.
        const std::string_view id = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (id.empty()) {
            return std::unexpected("empty identifier in the " + std::string(what));
        }
        if (!std::all_of(id.begin(), id.end(), isIdentifierChar)) {
            return std::unexpected("invalid character in the " + std::string(what) + " identifier " +
                                   quote(id));
        }
        if (!numericLeadingZeroAllowed && isDigits(id) && id.size() > 1 && id.front() == '0') {
            return std::unexpected("the " + std::string(what) + " identifier " + quote(id) +
                                   " has a leading zero");
        }
        identifiers.emplace_back(id);
        if (dot == std::string_view::npos) {
            return identifiers;
        }
        start = dot + 1;
    }
}

// Numeric identifiers of any length compare by value; build metadata may carry leading zeros.
std::strong_ordering compareNumeric(std::string_view a, std::string_view b) {
    // For text made only of zeros find_first_not_of gives npos, and min turns that into the full
    // size, leaving an empty view. So "0" and "000" compare equal.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    // Without leading zeros the longer number is the larger one, and equal lengths compare
    // correctly as text. This avoids converting to an integer, which long identifiers could
    // overflow.
    if (a.size() != b.size()) {
        return a.size() <=> b.size();
    }
    return a.compare(b) <=> 0;
}

// The first differing pair decides. Two numeric identifiers compare by value, so 9 comes before
// 10; a numeric one comes before one with letters; two others compare as text, with capitals
// before small letters.
std::strong_ordering compareIdentifiers(const std::vector<std::string>& a,
                                        const std::vector<std::string>& b) {
    const std::size_t shared = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < shared; ++i) {
        const bool aNumeric = isDigits(a[i]);
        const bool bNumeric = isDigits(b[i]);
        std::strong_ordering order = std::strong_ordering::equal;
        if (aNumeric && bNumeric) {
            order = compareNumeric(a[i], b[i]);
        } else if (aNumeric != bNumeric) {
            order = aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
        } else {
            order = a[i].compare(b[i]) <=> 0;
        }
        if (order != 0) {
            return order;
        }
    }
    // With all shared identifiers equal, the longer list is greater: alpha comes before alpha.1.
    return a.size() <=> b.size();
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        // Testing out instead of an index works because no identifier is empty.
        if (!out.empty()) {
            out += '.';
        }
        out += part;
    }
    return out;
}

} // namespace

std::string Version::toString() const {
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!preRelease.empty()) {
        text += '-';
        text += join(preRelease);
    }
    if (!build.empty()) {
        text += '+';
        text += join(build);
    }
    return text;
}

std::expected<Version, std::string> parseVersion(std::string_view text) {
    const auto fail = [&](const std::string& why) {
        return std::unexpected("invalid version " + quote(text) + ": " + why);
    };
    if (text.empty()) {
        return fail("the text is empty");
    }
    Version version;
    std::string_view rest = text;
    // The build part has to go first, since it may contain hyphens: in "1.0.0+a-b" the hyphen must
    // not start a pre-release. A second plus stays in the build text and fails as an invalid
    // character.
    if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        auto build = parseIdentifiers(rest.substr(plus + 1), "build metadata", true);
        if (!build) {
            return fail(build.error());
        }
        version.build = std::move(*build);
        rest = rest.substr(0, plus);
    }
    // Only the first hyphen separates; later ones belong to the identifiers, so "1.0.0-x-y" has
    // the single pre-release identifier "x-y".
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        auto pre = parseIdentifiers(rest.substr(dash + 1), "pre-release", false);
        if (!pre) {
            return fail(pre.error());
        }
        version.preRelease = std::move(*pre);
        rest = rest.substr(0, dash);
    }
    const std::size_t firstDot = rest.find('.');
    const std::size_t secondDot =
        firstDot == std::string_view::npos ? firstDot : rest.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos || rest.find('.', secondDot + 1) != std::string_view::npos) {
        return fail("expected major.minor.patch");
    }
    const auto major = parseNumber(rest.substr(0, firstDot), "major");
    const auto minor = parseNumber(rest.substr(firstDot + 1, secondDot - firstDot - 1), "minor");
    const auto patch = parseNumber(rest.substr(secondDot + 1), "patch");
    // All three parts are parsed before this point, but the leftmost error is the one returned.
    for (const auto* part : {&major, &minor, &patch}) {
        if (!*part) {
            return fail(part->error());
        }
    }
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

// Drops every leading small v, so "v1.2.3" and "vv1.2.3" both read as 1.2.3; a capital V is not
// removed. Error texts quote what remains, and "v" alone is reported as empty.
std::expected<Version, std::string> parseReleaseVersion(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of('v'), text.size()));
    return parseVersion(text);
}

// Numbers first, then pre-release, then build metadata. Build metadata counts here, so 1.0.0 is
// less than 1.0.0+1. Two versions can be equal yet print differently, as 1.0.0+1 and 1.0.0+01 do.
std::strong_ordering compareVersions(const Version& a, const Version& b) {
    for (const auto& [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
        if (x != y) {
            return x <=> y;
        }
    }
    // Needs its own step: compareIdentifiers would put the empty list first, but a finished 1.0.0
    // must rank above 1.0.0-rc.1.
    if (a.preRelease.empty() != b.preRelease.empty()) {
        return a.preRelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (const auto order = compareIdentifiers(a.preRelease, b.preRelease); order != 0) {
        return order;
    }
    return compareIdentifiers(a.build, b.build);
}

} // namespace launcher::update
