/*
 * Keeps a registry file as lines grouped under their keys, so that edits happen line by line.
 * Parsing checks the signature, hands each line to the preamble or to the latest key, and decodes
 * value lines while keeping their raw text. Serializing only joins raw texts, so a decoded value
 * never influences the output unless it was set anew. Lookups compare decoded paths component by
 * component, and both ways of changing a hive finish by stamping the key's header and `#time=`
 * line.
 */
#include "platform/posix/wine_hive.hpp"

#include "encoding/text.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace launcher::platform {
namespace {

constexpr std::string_view signature = "WINE REGISTRY Version 2";
// Added to Unix time in 100 ns ticks to get a file time; see fromUnix.
constexpr std::uint64_t fileTimeOfUnixEpoch = 116444736000000000ULL;

// Negative, zero or positive for a before, equal to or after b; a name that is a prefix of the
// other sorts first. Folding to upper case decides the order too: `_` (0x5F) sorts after the
// letters, whereas lower case would put it before them.
int compareNames(std::u16string_view a, std::u16string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t x = encoding::toAsciiUpper(a[i]);
        const char16_t y = encoding::toAsciiUpper(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Empty components are dropped, so `\A\\B\` gives A and B just as `A\B` does, and an empty path
// gives none.
std::vector<std::u16string> splitPath(std::u16string_view path) {
    std::vector<std::u16string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        // With no further backslash, find gives npos; the clamp makes the rest the last component,
        // and end + 1 then ends the loop.
        const std::size_t end = std::min(path.find(u'\\', start), path.size());
        if (end > start) {
            components.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return components;
}

// Going by component keeps a key's subtree together: `A\C` sorts before `A B`, because A is
// shorter than `A B`. Comparing whole strings would reverse them, as a blank is less than a
// backslash.
int comparePaths(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (const int order = compareNames(a[i], b[i]); order != 0) {
            return order;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool isBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string timeLine(HiveTime time) {
    char buffer[40];
    // At most 6 characters, 16 hex digits and the NUL are needed, so 40 bytes never truncate and
    // `length` is what the buffer holds.
    const int length =
        std::snprintf(buffer, sizeof buffer, "#time=%llx", static_cast<unsigned long long>(time.fileTime));
    return {buffer, static_cast<std::size_t>(length)};
}

// "[path] 1700000000": the path's text (brackets included) and its components.
bool parseHeader(std::string_view line, std::string& pathText, std::vector<std::u16string>& components) {
    // The caller has seen the `[`, so reading starts after it; an escaped `\]` does not end the
    // path.
    std::size_t pos = 1;
    const auto path = unescapeHiveText(line, pos, ']');
    if (!path) {
        return false;
    }
    std::size_t at = pos;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
        ++at;
    }
    // The time is optional, so `[A]` passes, but anything other than blanks and then digits after
    // the bracket makes the header unreadable.
    if (at != line.size()) {
        return false;
    }
    pathText = std::string(line.substr(0, pos));
    components = splitPath(*path);
    // `[]` is refused here, so no parsed key has an empty path.
    return !components.empty();
}

} // namespace

HiveTime HiveTime::now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(sinceEpoch);
    // Whole seconds go to the header; the remainder is below 10,000,000 and fits 32 bits.
    return fromUnix(ticks.count() / 10000000, static_cast<std::uint32_t>(ticks.count() % 10000000));
}

// For example, fromUnix(1, 5) gives the file time 116444736010000005. Seconds before 1970 also
// work, as the unsigned arithmetic wraps back to the right sum.
HiveTime HiveTime::fromUnix(std::int64_t seconds, std::uint32_t hundredNanoseconds) {
    return {seconds,
            fileTimeOfUnixEpoch + static_cast<std::uint64_t>(seconds) * 10000000ULL + hundredNanoseconds};
}

std::expected<WineHive, std::string> WineHive::parse(std::string_view text) {
    WineHive hive;
    std::vector<std::string_view> lines;
    // A final newline ends the last line without starting an empty one; its absence is remembered
    // so that serialize can reproduce it.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            hive.m_finalNewline = false;
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The match is exact, so a file with CRLF line ends fails here: its first line still holds the
    // `\r`.
    if (lines.empty() || lines.front() != signature) {
        return std::unexpected("not a Wine registry file");
    }
    if (text.find('\0') != std::string_view::npos) {
        return std::unexpected("NUL byte in the file");
    }
    const auto failAt = [](std::size_t index) {
        return std::unexpected("unreadable line " + std::to_string(index + 1));
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.starts_with('[')) {
            Key key;
            if (!parseHeader(line, key.pathText, key.components)) {
                return failAt(i);
            }
            key.header = std::string(line);
            hive.m_keys.push_back(std::move(key));
            continue;
        }
        Entry entry{std::string(line), std::nullopt};
        // The signature line is exempt from the shape check, as it is neither a comment nor a
        // value.
        const bool plain = i == 0 || isBlank(line) || line.starts_with(';') || line.starts_with('#');
        if (!plain) {
            // A value needs a key to belong to, so one before the first header is an error.
            if (hive.m_keys.empty() || !(line.starts_with('"') || line.starts_with('@'))) {
                return failAt(i);
            }
            // Hex data goes on over the following lines while a line ends in a backslash.
            const std::size_t first = i;
            while (lines[i].ends_with('\\') && i + 1 < lines.size()) {
                entry.raw += '\n';
                entry.raw += lines[++i];
            }
            entry.value = parseHiveValue(entry.raw);
            if (!entry.value) {
                // `i` may have moved on to a continuation line; the error names the line where the
                // value begins.
                return failAt(first);
            }
        }
        if (hive.m_keys.empty()) {
            hive.m_preamble.push_back(std::move(entry.raw));
        } else {
            hive.m_keys.back().entries.push_back(std::move(entry));
        }
    }
    return hive;
}

std::string WineHive::serialize() const {
    std::string out;
    bool first = true;
    const auto add = [&](const std::string& line) {
        // The newline goes between lines, not after them, which leaves the file's end to
        // m_finalNewline alone.
        if (!first) {
            out += '\n';
        }
        out += line;
        first = false;
    };
    for (const std::string& line : m_preamble) {
        add(line);
    }
    for (const Key& key : m_keys) {
        add(key.header);
        for (const Entry& entry : key.entries) {
            add(entry.raw);
        }
    }
    if (m_finalNewline) {
        out += '\n';
    }
    return out;
}

// Returns the first match in file order. The pointer goes into m_keys, so inserting a key
// invalidates it. An empty path finds nothing, since stored keys have at least one component.
WineHive::Key* WineHive::find(std::u16string_view path) {
    const auto components = splitPath(path);
    const auto it = std::find_if(m_keys.begin(), m_keys.end(), [&](const Key& key) {
        return comparePaths(key.components, components) == 0;
    });
    return it == m_keys.end() ? nullptr : &*it;
}

const WineHive::Key* WineHive::find(std::u16string_view path) const {
    return const_cast<WineHive*>(this)->find(path);
}

bool WineHive::hasKey(std::u16string_view path) const {
    return find(path) != nullptr;
}

std::vector<std::u16string> WineHive::keyPaths() const {
    std::vector<std::u16string> paths;
    for (const Key& key : m_keys) {
        std::u16string path;
        for (const auto& component : key.components) {
            path += (path.empty() ? u"" : u"\\") + component;
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

// Rebuilds the header from pathText, which keeps the file's own spelling and escapes of the path.
// The first `#time=` line is replaced where it stands; a key without one gets it directly below
// the header.
void WineHive::touch(Key& key, HiveTime time) {
    key.header = key.pathText + " " + std::to_string(time.unixSeconds);
    const auto timeEntry = std::find_if(key.entries.begin(), key.entries.end(),
                                        [](const Entry& entry) { return entry.raw.starts_with("#time="); });
    if (timeEntry != key.entries.end()) {
        timeEntry->raw = timeLine(time);
    } else {
        key.entries.insert(key.entries.begin(), Entry{timeLine(time), std::nullopt});
    }
}

// Also false for a path without components. Missing parent keys are not added: creating `A\B` adds
// that one key only.
bool WineHive::createKey(std::u16string_view path, HiveTime time) {
    if (hasKey(path)) {
        return false;
    }
    Key key;
    key.components = splitPath(path);
    if (key.components.empty()) {
        return false;
    }
    // Joining the split components again removes surplus backslashes before escaping. The path
    // `A\B[1]` becomes the header text `[A\\B\[1\]]`.
    std::u16string joined;
    for (const auto& component : key.components) {
        joined += (joined.empty() ? u"" : u"\\") + component;
    }
    std::string pathText(1, '[');
    pathText += escapeHiveText(joined, "[]");
    pathText += ']';
    key.pathText = std::move(pathText);
    // touch builds the header from pathText, which therefore has to be set first.
    touch(key, time);

    // hasKey has ruled out an equal path, so this is the place before the first key that sorts
    // after the new one.
    const auto next = std::find_if(m_keys.begin(), m_keys.end(), [&](const Key& other) {
        return comparePaths(other.components, key.components) > 0;
    });
    // Wine separates keys by one blank line and ends the file after the last key's lines.
    std::vector<std::string>* previousLines = nullptr;
    std::vector<Entry>* previousEntries = nullptr;
    if (next == m_keys.begin()) {
        previousLines = &m_preamble;
    } else {
        previousEntries = &std::prev(next)->entries;
    }
    // The blank line between two keys is stored as the last entry of the earlier one, or of the
    // preamble, so that is where a separator is looked for and added.
    const bool previousEndsBlank = previousLines != nullptr
                                       ? !previousLines->empty() && isBlank(previousLines->back())
                                       : !previousEntries->empty() && isBlank(previousEntries->back().raw);
    if (!previousEndsBlank) {
        if (previousLines != nullptr) {
            previousLines->emplace_back();
        } else {
            previousEntries->push_back(Entry{});
        }
    }
    // The new key needs a separator of its own only when another key follows it.
    if (next != m_keys.end()) {
        key.entries.push_back(Entry{});
    }
    // This may move every key, so the pointers into the previous key's entries must not be used
    // after it.
    m_keys.insert(next, std::move(key));
    return true;
}

// Null both for a missing key and for a missing value; an empty name looks up the key's default
// value. The pointer goes into the hive and does not outlast a change to that entry or a move of
// the entries.
const HiveValue* WineHive::findValue(std::u16string_view keyPath, std::u16string_view name) const {
    const Key* key = find(keyPath);
    if (key == nullptr) {
        return nullptr;
    }
    for (const Entry& entry : key->entries) {
        if (entry.value && compareNames(entry.value->name, name) == 0) {
            return &*entry.value;
        }
    }
    return nullptr;
}

// In file order, leaving out comments and blank lines; a missing key gives an empty list, just as
// a key without values does.
std::vector<HiveValue> WineHive::values(std::u16string_view keyPath) const {
    std::vector<HiveValue> values;
    if (const Key* key = find(keyPath)) {
        for (const Entry& entry : key->entries) {
            if (entry.value) {
                values.push_back(*entry.value);
            }
        }
    }
    return values;
}

bool WineHive::setValue(std::u16string_view keyPath, const HiveValue& value, HiveTime time) {
    Key* key = find(keyPath);
    if (key == nullptr) {
        return false;
    }
    HiveValue stored = value;
    auto& entries = key->entries;
    const auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
        return entry.value && compareNames(entry.value->name, value.name) == 0;
    });
    // The whole entry is replaced, including any continuation lines, since they are all part of
    // one raw text.
    if (same != entries.end() && same->value) {
        stored.name = same->value->name; // the stored spelling of the name stays
        *same = Entry{formatHiveValue(stored), stored};
    } else {
        // Wine keeps values sorted by name; a new one goes before the first that sorts after it,
        // else after the key's last non-blank line.
        auto position = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
            return entry.value && compareNames(entry.value->name, value.name) > 0;
        });
        // Skipping trailing blank lines keeps the separator last: with a time line, value `a` and
        // a blank, a new `b` goes in at index 2, before the blank.
        if (position == entries.end()) {
            position = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (!isBlank(it->raw)) {
                    position = std::next(it);
                }
            }
        }
        entries.insert(position, Entry{formatHiveValue(stored), stored});
    }
    touch(*key, time);
    return true;
}

} // namespace launcher::platform
