#include "update/transfer_rules.hpp"

#include "build_settings.hpp"
#include "encoding/ascii_case.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace launcher::update {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 62> reasonPhrases = {{
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
}};

} // namespace

std::string updaterUserAgent() {
    return std::string(build::productName) + "-updater/" + std::string(build::version);
}

HeaderList requestHeaders(const HeaderList& extra, std::string_view mediaType) {
    HeaderList headers = extra;
    const bool hasAccept = std::any_of(headers.begin(), headers.end(), [](const auto& header) {
        return encoding::equalsIgnoringAsciiCase(header.first, "Accept");
    });
    if (!hasAccept) {
        headers.emplace_back("Accept", std::string(mediaType));
    }
    return headers;
}

std::string_view reasonPhrase(int status) {
    const auto it = std::find_if(reasonPhrases.begin(), reasonPhrases.end(),
                                 [&](const auto& entry) { return entry.first == status; });
    return it == reasonPhrases.end() ? "<unknown status code>" : it->second;
}

UpdaterError downloadStatusError(int status) {
    return {UpdaterErrorKind::DownloadStatus,
            "Download request failed with status: " + std::to_string(status) + " " +
                std::string(reasonPhrase(status))};
}

std::optional<std::uint64_t> parseContentLength(std::string_view value) {
    const bool visible = std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte < 0x7F);
    });
    if (!visible) {
        return std::nullopt;
    }
    if (value.starts_with('+')) {
        value.remove_prefix(1);
    }
    if (value.empty()) {
        return std::nullopt;
    }
    std::uint64_t total = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (total > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        total = total * 10 + digit;
    }
    return total;
}

std::optional<UpdaterError> manifestGrowthError(std::size_t received, std::size_t piece) {
    if (piece > maxManifestSize - std::min(received, maxManifestSize)) {
        return UpdaterError{UpdaterErrorKind::Http, "the update manifest is larger than " +
                                                        std::to_string(maxManifestSize / mebibyte) + " MiB"};
    }
    return std::nullopt;
}

std::optional<UpdaterError> announcedSizeError(std::optional<std::uint64_t> total) {
    if (total && *total > maxPackageSize) {
        return UpdaterError{UpdaterErrorKind::Http, "the package of " + std::to_string(*total) +
                                                        " bytes is larger than the limit of " +
                                                        std::to_string(maxPackageSize / mebibyte) + " MiB"};
    }
    return std::nullopt;
}

std::optional<UpdaterError> packageGrowthError(std::uint64_t received, std::size_t piece,
                                               std::optional<std::uint64_t> total) {
    const std::uint64_t limit = total ? std::min(*total, maxPackageSize) : maxPackageSize;
    if (piece <= limit - std::min(received, limit)) {
        return std::nullopt;
    }
    if (total && *total <= maxPackageSize) {
        return UpdaterError{UpdaterErrorKind::Http,
                            "the package is longer than its announced Content-Length of " +
                                std::to_string(*total) + " bytes"};
    }
    return UpdaterError{UpdaterErrorKind::Http, "the package is larger than the limit of " +
                                                    std::to_string(maxPackageSize / mebibyte) + " MiB"};
}

std::string progressLine(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
    return "downloaded " + std::to_string(downloaded) + " from " +
           (total ? "Some(" + std::to_string(*total) + ")" : std::string("None"));
}

} // namespace launcher::update
