/*
 * Checks the registry interface that works on the user.reg file of a Wine prefix. Each test builds
 * a temporary prefix, opens a key to get a handle, and uses that handle for queries and writes
 * until it is closed. Afterwards the file itself is inspected, because much of what is promised
 * concerns the disk: opening an existing key does not touch it, a write replaces it whole, and a
 * failure leaves it as it was.
 */
#include "platform/posix/wine_registry.hpp"
#include "support/temp_prefix.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace launcher::platform {
namespace {

using testing::TempPrefix;

constexpr std::uint32_t readWrite = registry_access::read | registry_access::write;

std::vector<std::uint8_t> dataOf(std::span<const std::byte> buffer) {
    std::vector<std::uint8_t> out;
    for (const std::byte b : buffer) {
        out.push_back(std::to_integer<std::uint8_t>(b));
    }
    return out;
}

// The word struct is needed because stat is also the name of a function. If the call fails, the
// zeroed structure is returned.
struct stat statOf(const std::filesystem::path& file) {
    struct stat info{};
    ::stat(file.c_str(), &info);
    return info;
}

TEST(WineRegistry, QueriesGiveTypeAndSizeThenTheStoredBytes) {
    TempPrefix prefix(testing::hiveWith(""));
    WineRegistry registry{WinePrefix(prefix.folder())};
    // Creating a key that already exists just opens it, so read access is enough here.
    const auto key = registry.createKey(u"Software\\Test-Key", registry_access::read);
    ASSERT_TRUE(key.has_value());
    const ScopedKey scoped(registry, *key);

    const std::vector<std::tuple<std::u16string, std::uint32_t, std::vector<std::uint8_t>>> cases = {
        {u"empty", registry_type::string, {0, 0}},
        {u"empty0", registry_type::string, {}},
        {u"nonul2", registry_type::string, {0x78, 0, 0x79, 0, 0x7a, 0}},
        {u"EXP", registry_type::expandString, hiveStringData(u"%TEMP%\\x")},
        {u"dw", registry_type::dword, {0x78, 0x56, 0x34, 0x12}},
        {u"qw", registry_type::qword, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
        {u"", registry_type::string, hiveStringData(u"default")},
        {u"cyr", registry_type::string, hiveStringData(u"Привет, мир \"q\" C:\\Games\\x")},
    };
    for (const auto& [name, type, data] : cases) {
        const auto info = registry.queryValueInfo(*key, name);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->type, type);
        EXPECT_EQ(info->size, data.size());
        // Sized from the first query, as a caller would do it. For empty0 the size is 0, and
        // reading into an empty buffer must still succeed.
        std::vector<std::byte> buffer(info->size);
        const auto read = registry.queryValue(*key, name, buffer);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->size, data.size());
        EXPECT_EQ(dataOf(buffer), data);
    }
    // One byte less than the four a dword needs.
    std::vector<std::byte> small(3);
    EXPECT_EQ(registry.queryValue(*key, u"dw", small).error(), RegistryError::MoreData);
    EXPECT_EQ(registry.queryValueInfo(*key, u"missing").error(), RegistryError::NotFound);
}

TEST(WineRegistry, OpeningAnExistingKeyLeavesTheFileAlone) {
    TempPrefix prefix(testing::hiveWith(testing::rageKeyWith(R"("rage_path"="C:\\RAGEMP")")));
    const std::string before = prefix.hive();
    // Replacing a file gives it a new inode, so an equal number later shows that the file was not
    // even rewritten with the same text.
    const ino_t inode = statOf(prefix.hivePath()).st_ino;
    WineRegistry registry{WinePrefix(prefix.folder())};
    // Other letter case and a backslash at either end still name the same key.
    for (const std::u16string key : {u"Software\\RAGE-MP", u"software\\rage-mp", u"\\Software\\RAGE-MP\\"}) {
        const auto opened = registry.createKey(key, readWrite);
        ASSERT_TRUE(opened.has_value());
        registry.closeKey(*opened);
    }
    EXPECT_EQ(prefix.hive(), before);
    EXPECT_EQ(statOf(prefix.hivePath()).st_ino, inode);
}

TEST(WineRegistry, WritesReplaceTheFileKeepingItsModeAndLeavingNoTemporaryFile) {
    TempPrefix prefix(testing::hiveWith(""));
    ::chmod(prefix.hivePath().c_str(), 0600);
    WineRegistry registry{WinePrefix(prefix.folder())};
    const auto key = registry.createKey(u"Software\\New\\Key", readWrite);
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(registry.setStringValue(*key, u"name", u"Ж").has_value());
    registry.closeKey(*key);

    const auto hive = WineHive::parse(prefix.hive());
    ASSERT_TRUE(hive.has_value());
    EXPECT_EQ(hive->values(u"Software\\New\\Key"),
              (std::vector<HiveValue>{{u"name", 1, {0x16, 0x04, 0, 0}}}));
    // Three digits are enough for Ж here, as the closing quote after them is not a hex digit.
    EXPECT_NE(prefix.hive().find("\n\"name\"=\"\\x416\"\n"), std::string::npos);
    // The mask drops the file type bits and leaves the permissions. A replacement file does not
    // take over the old mode by itself, so the write has to carry it across.
    EXPECT_EQ(statOf(prefix.hivePath()).st_mode & 07777, 0600U);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(prefix.folder())) {
        files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"user.reg"});
}

TEST(WineRegistry, TheAccessMaskLimitsWhatAHandleMayDo) {
    TempPrefix prefix(testing::hiveWith(testing::rageKeyWith(R"("rage_path"="C:\\RAGEMP")")));
    const std::string before = prefix.hive();
    WineRegistry registry{WinePrefix(prefix.folder())};
    const auto reader = registry.createKey(u"Software\\RAGE-MP", registry_access::read);
    const auto writer = registry.createKey(u"Software\\RAGE-MP", registry_access::write);
    ASSERT_TRUE(reader && writer);
    EXPECT_EQ(registry.setStringValue(*reader, u"x", u"y").error(), RegistryError::AccessDenied);
    EXPECT_EQ(registry.queryValueInfo(*writer, u"rage_path").error(), RegistryError::AccessDenied);
    // The same query that the write-only handle was denied succeeds here, so the refusal came from
    // the mask and not from a missing value.
    EXPECT_TRUE(registry.queryValueInfo(*reader, u"rage_path").has_value());
    registry.closeKey(*reader);
    registry.closeKey(*writer);
    // A closed handle gives Failed, even for a query it was once allowed to make.
    EXPECT_EQ(registry.queryValueInfo(*reader, u"rage_path").error(), RegistryError::Failed); // closed
    EXPECT_EQ(prefix.hive(), before);
}

TEST(WineRegistry, WithoutAPrefixNothingOpensAndNothingIsCreated) {
    testing::TempFolder root;
    const std::filesystem::path missing = root.path() / "no-prefix";
    const std::filesystem::path empty = root.path() / "empty-prefix";
    std::filesystem::create_directory(empty);
    for (const auto& folder : {missing, empty}) {
        WineRegistry registry{WinePrefix(folder)};
        // A missing folder and a folder without a hive give the same error, although write access
        // was asked for.
        EXPECT_EQ(registry.createKey(u"Software\\RAGE-MP", readWrite).error(), RegistryError::Unavailable);
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_empty(empty));
}

TEST(WineRegistry, ADamagedOrUnwritableHiveIsLeftExactlyAsItWas) {
    const std::string valid = testing::hiveWith("");
    const std::vector<std::string> damaged = {
        "not a registry\n", std::string("WINE REGISTRY Version 2\n[A] 1\n\0\0garbage", 37),
        valid.substr(0, valid.find("\"CaptionHeight\"") + 5), // cut short inside a line
    };
    // Adding the key to a hive that was read in part would lose the rest of the user's registry on
    // writing, so the call must stop at Damaged.
    for (const auto& text : damaged) {
        TempPrefix prefix(text);
        WineRegistry registry{WinePrefix(prefix.folder())};
        EXPECT_EQ(registry.createKey(u"Software\\RAGE-MP", readWrite).error(), RegistryError::Damaged);
        EXPECT_EQ(prefix.hive(), text);
    }

    TempPrefix prefix(valid);
    // The second argument takes over the writing of the file, and this one fails each time. The
    // hive is valid but lacks the key, so createKey has to write and reports Failed.
    WineRegistry registry{
        WinePrefix(prefix.folder()),
        [](const std::filesystem::path&, std::string_view) -> std::expected<void, std::string> {
            return std::unexpected("disk full");
        }};
    EXPECT_EQ(registry.createKey(u"Software\\RAGE-MP", readWrite).error(), RegistryError::Failed);
    // The old text must still be there after the failed write.
    EXPECT_EQ(prefix.hive(), valid);
}

} // namespace
} // namespace launcher::platform
