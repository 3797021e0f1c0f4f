// Update feed answers through the release search and the manifest parser, and the version, URL
// and date readers under it: what they accept, they read back the same from their own text.
#include "fuzz_check.hpp"
#include "update/publication_date.hpp"
#include "update/release_search.hpp"
#include "update/feed_url.hpp"
#include "update/version.hpp"

#include <cstddef>
#include <cstdint>

namespace {

using namespace launcher::update;

void checkVersion(const Version& version) {
    const auto again = parseVersion(version.toString());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(compareVersions(*again, version) == std::strong_ordering::equal);
    FUZZ_CHECK(again->toString() == version.toString());
}

// File URLs are left out: the reader folds their slashes and drive letters unlike a browser, and
// no transfer takes them (only http and https are fetched).
void checkUrl(std::string_view text) {
    const auto url = parseFeedUrl(text);
    if (!url || url->scheme == "file") {
        return;
    }
    const auto again = parseFeedUrl(url->text);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->text == url->text && again->scheme == url->scheme && again->host == url->host);
}

void checkDate(std::string_view text) {
    const auto date = parsePublicationDate(text);
    if (!date) {
        return;
    }
    FUZZ_CHECK(date->text == text);
    FUZZ_CHECK(date->month >= 1 && date->month <= 12 && date->day >= 1 && date->day <= 31);
    FUZZ_CHECK(date->hour <= 23 && date->minute <= 59 && date->second <= 60);
}

void checkManifest(const UpdateManifest& manifest) {
    checkVersion(manifest.version);
    if (manifest.pubDate) {
        checkDate(manifest.pubDate->text);
    }
    const auto checkEntry = [](const ManifestPlatformEntry& entry) {
        const auto url = parseFeedUrl(entry.url);
        FUZZ_CHECK(url.has_value());
        FUZZ_CHECK(url->scheme == "file" || url->text == entry.url);
    };
    if (const auto* entries = std::get_if<PlatformEntries>(&manifest.packages)) {
        for (const auto& [platform, entry] : *entries) {
            checkEntry(entry);
        }
    } else {
        checkEntry(std::get<ManifestPlatformEntry>(manifest.packages));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    ReleaseSearch search;
    (void)search.responded(200, text);
    const auto release = std::move(search).finish();
    if (release && *release) {
        checkManifest((*release)->manifest);
    }

    // The readers on their own, with the whole input as the field's text.
    if (const auto version = parseReleaseVersion(text)) {
        checkVersion(*version);
    }
    checkUrl(text);
    checkDate(text);
    return 0;
}
