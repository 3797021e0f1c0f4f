// A Wine registry file (`user.reg`) held as its own lines, so that a change touches only the lines
// it must and everything else is written back byte for byte.
#pragma once

#include "platform/posix/wine_hive_text.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::platform {

// A change time as Wine records it: Unix seconds on the key's header line, and the same instant
// as a FILETIME (100 ns since 1601) on its `#time=` line.
struct HiveTime {
    std::int64_t unixSeconds = 0;
    std::uint64_t fileTime = 0;

    static HiveTime now();
    static HiveTime fromUnix(std::int64_t seconds, std::uint32_t hundredNanoseconds = 0);
};

class WineHive {
public:
    // Fails, naming the first line it cannot read, unless the text is a Wine registry file made
    // only of lines of the shapes Wine writes.
    static std::expected<WineHive, std::string> parse(std::string_view text);

    // The file's text; identical to the parsed text when nothing was changed.
    std::string serialize() const;

    // Key paths are relative to the hive's root, components separated by backslashes; names of keys
    // and values compare without regard to ASCII case, as in the registry.
    bool hasKey(std::u16string_view path) const;
    std::vector<std::u16string> keyPaths() const;

    // Adds an empty key, in the order Wine keeps; false when it already exists.
    bool createKey(std::u16string_view path, HiveTime time);

    const HiveValue* findValue(std::u16string_view keyPath, std::u16string_view name) const;
    std::vector<HiveValue> values(std::u16string_view keyPath) const;

    // Replaces or adds the value and marks the key changed at `time`; false when the key is missing.
    bool setValue(std::u16string_view keyPath, const HiveValue& value, HiveTime time);

private:
    struct Entry {
        std::string raw; // the line, or a value's lines joined by '\n'
        std::optional<HiveValue> value;
    };
    struct Key {
        std::vector<std::u16string> components;
        std::string pathText; // "[...]" as it stands in the file
        std::string header;
        std::vector<Entry> entries;
    };

    Key* find(std::u16string_view path);
    const Key* find(std::u16string_view path) const;
    static void touch(Key& key, HiveTime time);

    std::vector<std::string> m_preamble;
    std::vector<Key> m_keys;
    bool m_finalNewline = true;
};

} // namespace launcher::platform
