/*
 * Fills the placeholders of a feed endpoint in two passes, between two runs of parseFeedUrl: the
 * first run brings the braces into a known form, the second checks and normalises the filled-in
 * address.
 */
#include "update/feed_address.hpp"

#include "encoding/percent.hpp"
#include "encoding/text.hpp"
#include "update/feed_url.hpp"

#include <array>
#include <utility>

namespace launcher::update {

std::expected<std::string, UpdaterError> buildFeedAddress(std::string_view endpoint,
                                                          const FeedValues& values) {
    auto normalised = parseFeedUrl(endpoint);
    if (!normalised) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::Url, normalised.error()});
    }
    std::string address = std::move(normalised->text);
    // A plain "+" in a query is commonly read as a space, so 1.2.0+5 goes in as 1.2.0%2B5. The
    // other values are inserted as given.
    const std::string version =
        encoding::percentEncode(values.currentVersion, encoding::Unescaped::PrintableExceptPlus);
    const std::array<std::pair<std::string_view, std::string_view>, 4> names = {{
        {"current_version", version},
        {"target", values.target},
        {"arch", values.arch},
        {"bundle_type", values.bundleType},
    }};
    for (const auto& [name, value] : names) {
        encoding::replaceAll(address, "%7B%7B" + std::string(name) + "%7D%7D", value);
    }
    // Catches the placeholders whose braces normalising left alone, as in a query.
    for (const auto& [name, value] : names) {
        encoding::replaceAll(address, "{{" + std::string(name) + "}}", value);
    }
    auto url = parseFeedUrl(address);
    if (!url) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::Url, url.error()});
    }
    return std::move(url->text);
}

} // namespace launcher::update
