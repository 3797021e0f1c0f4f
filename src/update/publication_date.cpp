/*
 * Parses an RFC 3339 date and time and converts it to Unix seconds. A Reader moves through the
 * text from left to right, each step taking what it expects or failing, and the ranges are checked
 * once all the fields are read. The conversion counts whole days with integer arithmetic and then
 * applies the time and the offset. It relies on the field ranges that parsing enforces.
 */
#include "update/publication_date.hpp"

namespace launcher::update {

namespace {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be known to be 1 to 12, as it indexes the table.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    // Takes exactly `count` digits. On failure the position stays put, but `value` may already be
    // overwritten.
    bool digits(std::size_t count, int& value) {
        if (m_pos + count > m_text.size()) {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = m_text[m_pos + i];
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        m_pos += count;
        return true;
    }

    // Takes one character if it is among `choices`; at the end of the text it fails.
    bool literal(std::string_view choices) {
        if (m_pos < m_text.size() && choices.find(m_text[m_pos]) != std::string_view::npos) {
            ++m_pos;
            return true;
        }
        return false;
    }

    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    bool atEnd() const { return m_pos == m_text.size(); }

    // Fraction digits after the dot, kept to nanoseconds.
    bool fraction(std::uint32_t& nanosecond) {
        std::size_t count = 0;
        nanosecond = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            // Digits beyond the ninth are consumed but dropped, so the value is cut off, not
            // rounded.
            if (count < 9) {
                nanosecond = nanosecond * 10 + static_cast<std::uint32_t>(m_text[m_pos] - '0');
            }
            ++count;
            ++m_pos;
        }
        // Scales a short fraction up: ".5" reads 5 and is multiplied by ten eight times, giving
        // 500000000.
        for (std::size_t i = count; i < 9; ++i) {
            nanosecond *= 10;
        }
        return count > 0;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t daysFromCivil(int year, int month, int day) {
    // Years are counted from March, which puts the leap day at the end. For 1970-01-01, y is 1969,
    // era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080; 4 * 146097 + 135080 - 719468 is 0.
    const std::int64_t y = month <= 2 ? year - 1 : year;
    // Division truncates toward zero, so negative years are shifted to round down; year -1 belongs
    // to era -1.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

std::int64_t PublicationDate::unixSeconds() const {
    // The offset is subtracted to reach UTC: 12:00 at +02:00 has 120 offset minutes and becomes
    // 10:00.
    return daysFromCivil(year, month, day) * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 +
           second - static_cast<std::int64_t>(offsetMinutes) * 60;
}

std::expected<PublicationDate, std::string> parsePublicationDate(std::string_view text) {
    PublicationDate date;
    date.text = std::string(text);
    Reader in(text);
    const auto fail = [&] {
        return std::unexpected("invalid value \"" + date.text +
                               "\" for `pub_date`: expected an RFC 3339 date and time");
    };
    if (!in.digits(4, date.year) || !in.literal("-") || !in.digits(2, date.month) || !in.literal("-") ||
        !in.digits(2, date.day) || !in.literal("Tt ") || !in.digits(2, date.hour) || !in.literal(":") ||
        !in.digits(2, date.minute) || !in.literal(":") || !in.digits(2, date.second)) {
        return fail();
    }
    // The fraction is optional, but a dot without a digit after it is an error.
    if (in.literal(".") && !in.fraction(date.nanosecond)) {
        return fail();
    }
    if (!in.literal("Zz")) {
        // The sign is peeked at first because literal() consumes it without saying which one
        // matched.
        const char sign = in.peek();
        int offsetHour = 0;
        int offsetMinute = 0;
        if (!in.literal("+-") || !in.digits(2, offsetHour) || !in.literal(":") ||
            !in.digits(2, offsetMinute) || offsetHour > 23 || offsetMinute > 59) {
            return fail();
        }
        // "-05:30" becomes -330; the sign covers the minutes as well as the hours.
        date.offsetMinutes = (sign == '-' ? -1 : 1) * (offsetHour * 60 + offsetMinute);
    }
    // The month is tested before daysInMonth() uses it. Second 60 is accepted at any minute, and
    // text left over after the offset is an error.
    if (!in.atEnd() || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > daysInMonth(date.year, date.month) || date.hour > 23 || date.minute > 59 ||
        date.second > 60) {
        return fail();
    }
    return date;
}

} // namespace launcher::update
