/*
 * Chooses the Content-Type for a path and its bytes. assetContentType asks the sniffer first and
 * falls back to contentTypeForSuffix, which searches a fixed table and has a default, so a type
 * always comes back.
 */
#include "assets/content_type.hpp"

#include "assets/content_sniffing.hpp"

#include <array>

namespace launcher::assets {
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
