#include "assets/content_type.hpp"

#include "encoding/text.hpp"

#include <array>

namespace launcher::assets {
namespace {

struct Signature {
    std::string_view prefix;
    std::string_view type;
};

// WOFF 1 and 2 both answer the legacy font type, which every web view accepts for either.
constexpr std::array binarySignatures{
    Signature{"wOF2", "application/font-woff"},
    Signature{"wOFF", "application/font-woff"},
    Signature{"\x89PNG\r\n\x1a\n", "image/png"},
    Signature{"\xff\xd8\xff", "image/jpeg"},
    Signature{"GIF87a", "image/gif"},
    Signature{"GIF89a", "image/gif"},
    Signature{std::string_view{"\0\0\1\0", 4}, "image/x-icon"},
    Signature{"%PDF-", "application/pdf"},
    Signature{"PK\x03\x04", "application/zip"},
};

// Compared without regard to case; each must be followed by a space or ">".
constexpr std::array htmlPatterns{
    std::string_view{"<!DOCTYPE HTML"},
    std::string_view{"<HTML"},
    std::string_view{"<HEAD"},
    std::string_view{"<SCRIPT"},
    std::string_view{"<IFRAME"},
    std::string_view{"<H1"},
    std::string_view{"<DIV"},
    std::string_view{"<FONT"},
    std::string_view{"<TABLE"},
    std::string_view{"<A"},
    std::string_view{"<STYLE"},
    std::string_view{"<TITLE"},
    std::string_view{"<B"},
    std::string_view{"<BODY"},
    std::string_view{"<BR"},
    std::string_view{"<P"},
    std::string_view{"<!--"},
};

bool isHtml(std::string_view bytes) {
    const std::size_t start = bytes.find_first_not_of("\t\n\f\r ");
    if (start == std::string_view::npos) {
        return false;
    }
    const std::string_view rest = bytes.substr(start);
    for (const std::string_view pattern : htmlPatterns) {
        if (encoding::startsWithIgnoringAsciiCase(rest, pattern) && rest.size() > pattern.size()) {
            const char terminator = rest[pattern.size()];
            if (terminator == ' ' || terminator == '>') {
                return true;
            }
        }
    }
    return false;
}

// A RIFF container names its form type after the 4-byte length.
bool isWebp(std::string_view bytes) {
    return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
}

} // namespace

std::optional<std::string_view> sniffContentType(std::string_view bytes) {
    if (isHtml(bytes)) {
        return "text/html";
    }
    if (isWebp(bytes)) {
        return "image/webp";
    }
    for (const Signature& signature : binarySignatures) {
        if (bytes.starts_with(signature.prefix)) {
            return signature.type;
        }
    }
    return std::nullopt;
}

namespace {

struct SuffixType {
    std::string_view suffix;
    std::string_view type;
};

// Suffixes are compared exactly, so "CSS" does not match "css" and gets the default.
constexpr std::array suffixTypes{
    SuffixType{"css", "text/css"},
    SuffixType{"less", "text/css"},
    SuffixType{"sass", "text/css"},
    SuffixType{"styl", "text/css"},
    SuffixType{"csv", "text/csv"},
    SuffixType{"html", "text/html"},
    SuffixType{"ico", "image/vnd.microsoft.icon"},
    SuffixType{"js", "text/javascript"},
    SuffixType{"mjs", "text/javascript"},
    SuffixType{"json", "application/json"},
    SuffixType{"jsonld", "application/ld+json"},
    SuffixType{"mp4", "video/mp4"},
    SuffixType{"bin", "application/octet-stream"},
    SuffixType{"rtf", "application/rtf"},
    SuffixType{"svg", "image/svg+xml"},
    SuffixType{"txt", "text/plain"},
};

} // namespace

std::string_view contentTypeForSuffix(std::string_view path) {
    // The search covers the whole path, not just its last segment: "/v1.2/page" yields "2/page",
    // which is not in the table and so becomes "text/html".
    const std::size_t dot = path.rfind('.');
    const std::string_view suffix = dot == std::string_view::npos ? path : path.substr(dot + 1);
    for (const SuffixType& entry : suffixTypes) {
        if (entry.suffix == suffix) {
            return entry.type;
        }
    }
    return "text/html";
}

std::string_view assetContentType(std::string_view path, std::string_view bytes) {
    if (!path.ends_with(".svg")) {
        const auto sniffed = sniffContentType(bytes);
        if (sniffed && *sniffed != "text/plain") {
            return *sniffed;
        }
    }
    // Reached by ".svg" paths and by bytes without a usable signature, such as style sheets and
    // scripts.
    return contentTypeForSuffix(path);
}

} // namespace launcher::assets
