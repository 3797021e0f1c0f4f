#include "net/data_url.hpp"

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

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

Bytes percentDecode(std::string_view text) {
    Bytes out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<std::uint8_t>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(static_cast<std::uint8_t>(text[i]));
        }
    }
    return out;
}

int base64Value(std::uint8_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// The "forgiving-base64 decode" of the Infra standard.
std::optional<Bytes> forgivingBase64Decode(Bytes input) {
    std::erase_if(input, [](std::uint8_t c) { return isAsciiWhitespace(static_cast<char>(c)); });
    if (input.size() % 4 == 0) {
        for (int i = 0; i < 2 && !input.empty() && input.back() == '='; ++i) {
            input.pop_back();
        }
    }
    if (input.size() % 4 == 1) {
        return std::nullopt;
    }
    Bytes out;
    unsigned buffer = 0;
    int bits = 0;
    for (const std::uint8_t c : input) {
        const int value = base64Value(c);
        if (value < 0) {
            return std::nullopt;
        }
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
        }
    }
    return out;
}

// Whether the type ends in ";", any spaces, and "base64" in any case; if so, strips that part.
bool takeBase64Marker(std::string& mimeType) {
    if (mimeType.size() < 6 ||
        !equalsIgnoringCase(std::string_view(mimeType).substr(mimeType.size() - 6), "base64")) {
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
    if (url.size() < 5 || !equalsIgnoringCase(url.substr(0, 5), "data:")) {
        return std::unexpected("not a data URL");
    }
    std::string_view input = url.substr(5);
    input = input.substr(0, input.find('#'));
    const auto comma = input.find(',');
    if (comma == std::string_view::npos) {
        return std::unexpected("invalid data URL: no comma after the media type");
    }
    std::string mimeType(trimAsciiWhitespace(input.substr(0, comma)));
    Bytes body = percentDecode(input.substr(comma + 1));
    if (takeBase64Marker(mimeType)) {
        auto decoded = forgivingBase64Decode(std::move(body));
        if (!decoded) {
            return std::unexpected("invalid data URL: the body is not valid Base64");
        }
        body = std::move(*decoded);
    }
    if (mimeType.starts_with(';')) {
        mimeType = "text/plain" + mimeType;
    }
    if (!looksLikeMimeType(mimeType)) {
        mimeType = "text/plain;charset=US-ASCII";
    }
    return DataUrl{std::move(mimeType), std::move(body)};
}

} // namespace launcher::net
