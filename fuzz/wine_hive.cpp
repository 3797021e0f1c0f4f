// Wine's user.reg through the hive reader and writer: an unchanged hive is written back byte for
// byte, and a value set in a key (made first if need be) reads back unchanged after a write, with
// every other key and value as it was.
#include "platform/posix/wine_hive.hpp"

#include "fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <map>
#include <string>

namespace {

using namespace launcher::platform;

std::u16string unitsOf(const std::string& bytes) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                              (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    }
    return units;
}

char16_t foldCase(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
}

std::u16string folded(std::u16string_view text) {
    std::u16string out;
    for (const char16_t unit : text) {
        out.push_back(foldCase(unit));
    }
    return out;
}

// Every key's values, by key path as the hive names it.
std::map<std::u16string, std::vector<HiveValue>> contents(const WineHive& hive) {
    std::map<std::u16string, std::vector<HiveValue>> all;
    for (const std::u16string& path : hive.keyPaths()) {
        all.emplace(path, hive.values(path));
    }
    return all;
}

// The components of a key path as the hive splits them, case folded.
std::u16string normalPath(std::u16string_view path) {
    std::u16string out;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(u'\\', start), path.size());
        if (end > start) {
            out += (out.empty() ? u"" : u"\\") + folded(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::u16string keyPath = unitsOf(input.ConsumeRandomLengthString(64));
    HiveValue value;
    value.name = unitsOf(input.ConsumeRandomLengthString(32));
    const auto type = input.ConsumeIntegral<std::uint32_t>();
    value.type = type < 0xF0000000U ? type % 16 : type; // mostly the types Wine has names for
    const std::string valueData = input.ConsumeRandomLengthString(256);
    value.data.assign(valueData.begin(), valueData.end());
    const std::string text = input.ConsumeRemainingBytesAsString();

    // A value's own text reads back as the value.
    const auto line = parseHiveValue(formatHiveValue(value));
    FUZZ_CHECK(line.has_value() && *line == value);

    auto hive = WineHive::parse(text);
    if (!hive) {
        return 0;
    }
    FUZZ_CHECK(hive->serialize() == text);
    const auto before = contents(*hive);
    for (const auto& [path, values] : before) {
        for (const HiveValue& stored : values) {
            FUZZ_CHECK(parseHiveValue(formatHiveValue(stored)) == stored);
        }
    }

    const HiveTime time = HiveTime::fromUnix(1700000000, 1234567);
    const bool existed = hive->hasKey(keyPath);
    const bool created = hive->createKey(keyPath, time);
    FUZZ_CHECK(created == (!existed && !normalPath(keyPath).empty()));
    if (!existed && !created) {
        return 0; // a path of no components names no key
    }
    FUZZ_CHECK(hive->setValue(keyPath, value, time));

    const std::string written = hive->serialize();
    const auto reread = WineHive::parse(written);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->serialize() == written);
    const HiveValue* found = reread->findValue(keyPath, value.name);
    FUZZ_CHECK(found != nullptr);
    FUZZ_CHECK(found->type == value.type && found->data == value.data &&
               folded(found->name) == folded(value.name));

    // Nothing else changed: every other key holds the values it held, and the set key holds them
    // too, apart from the one value set.
    const auto after = contents(*reread);
    for (const auto& [path, values] : before) {
        const auto now = after.find(path);
        FUZZ_CHECK(now != after.end());
        if (normalPath(path) != normalPath(keyPath)) {
            FUZZ_CHECK(now->second == values);
            continue;
        }
        std::vector<HiveValue> kept;
        for (const HiveValue& stored : values) {
            if (folded(stored.name) != folded(value.name)) {
                kept.push_back(stored);
            }
        }
        std::vector<HiveValue> keptNow;
        for (const HiveValue& stored : now->second) {
            if (folded(stored.name) != folded(value.name)) {
                keptNow.push_back(stored);
            }
        }
        FUZZ_CHECK(keptNow == kept);
    }
    return 0;
}
