// The manifest's "pub_date": an RFC 3339 date and time.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace launcher::update {

struct PublicationDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::uint32_t nanosecond = 0;
    int offsetMinutes = 0; // east of UTC
    std::string text;      // as the feed wrote it

    // Seconds since 1970-01-01T00:00:00Z (a leap second counts as the following second).
    std::int64_t unixSeconds() const;
};

// Accepts date-time of RFC 3339 section 5.6 ("T" or "t" or a blank between date and time, "Z",
// "z" or a numeric offset). Fails on anything else, including calendar dates that do not exist.
std::expected<PublicationDate, std::string> parsePublicationDate(std::string_view text);

} // namespace launcher::update
