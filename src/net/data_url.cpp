/*
 * Turns the text of a data: URL into a media type and body bytes. decodeDataUrl cuts off the
 * prefix and the fragment, splits the rest at the first comma and percent-decodes the body; the
 * end of the media type then decides whether that text is decoded again as Base64. A malformed
 * media type is replaced by a default and not refused.
 */
#include "net/data_url.hpp"

#include "encoding/base64.hpp"
#include "encoding/percent.hpp"
#include "encoding/text.hpp"
#include "net/http_header.hpp"

#include <algorithm>

namespace launcher::net {
namespace {

bool isAsciiWhitespace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

std::string_view trimAsciiWhitespace(std::string_view text) {
    while (!text.empty() && isAsciiWhitespace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isAsciiWhitespace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The "forgiving-base64 decode" of the Infra standard.
std::optional<Bytes> forgivingBase64Decode(std::string input) {
    // Whitespace goes from the middle as well as the ends, since percent-decoding may have
    // produced some ("%0A").
    std::erase_if(input, isAsciiWhitespace);
    return encoding::decodeBase64(input);
}

// Whether the type ends in ";", any spaces, and "base64" in any case; if so, strips that part.
bool takeBase64Marker(std::string& mimeType) {
    if (mimeType.size() < 6 || !encoding::equalsIgnoringAsciiCase(
                                   std::string_view(mimeType).substr(mimeType.size() - 6), "base64")) {
        return false;
    }
    std::string_view rest = std::string_view(mimeType).substr(0, mimeType.size() - 6);
    while (rest.ends_with(' ')) {
        rest.remove_suffix(1);
    }
    if (!rest.ends_with(';')) {
        return false;
    }
    rest.remove_suffix(1);
    // The view points into mimeType itself, so a separate string is built before the assignment.
    mimeType = std::string(rest);
    return true;
}

// A light check of "type/subtype" before any parameters.
bool looksLikeMimeType(std::string_view mimeType) {
    const std::string_view essence = trimAsciiWhitespace(mimeType.substr(0, mimeType.find(';')));
    const auto slash = essence.find('/');
    return slash != std::string_view::npos && isToken(essence.substr(0, slash)) &&
           isToken(essence.substr(slash + 1));
}

} // namespace

std::expected<DataUrl, std::string> decodeDataUrl(std::string_view url) {
    if (url.size() < 5 || !encoding::equalsIgnoringAsciiCase(url.substr(0, 5), "data:")) {
        return std::unexpected("not a data URL");
    }
    std::string_view input = url.substr(5);
    // Cut before the comma is looked for: "data:text/plain#a,b" has no comma that counts and is
    // refused. Without a "#", npos keeps the whole text.
    input = input.substr(0, input.find('#'));
    const auto comma = input.find(',');
    if (comma == std::string_view::npos) {
        return std::unexpected("invalid data URL: no comma after the media type");
    }
    std::string mimeType(trimAsciiWhitespace(input.substr(0, comma)));
    // Decoded before Base64, so that "%3D" can stand for the padding "=".
    std::string decodedText = encoding::percentDecode(input.substr(comma + 1));
    Bytes body(decodedText.begin(), decodedText.end());
    if (takeBase64Marker(mimeType)) {
        auto decoded = forgivingBase64Decode(std::move(decodedText));
        if (!decoded) {
            return std::unexpected("invalid data URL: the body is not valid Base64");
        }
        body = std::move(*decoded);
    }
    // Runs after the marker is gone: ";charset=utf-8;base64" has become ";charset=utf-8" and now
    // turns into "text/plain;charset=utf-8".
    if (mimeType.starts_with(';')) {
        mimeType = "text/plain" + mimeType;
    }
    if (!looksLikeMimeType(mimeType)) {
        mimeType = "text/plain;charset=US-ASCII";
    }
    return DataUrl{std::move(mimeType), std::move(body)};
}

} // namespace launcher::net
