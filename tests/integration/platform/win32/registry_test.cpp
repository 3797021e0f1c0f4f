// The Win32 registry backend against Wine's real registry. Each test works in a key of its own
// below Software\Tarvel-Tests, removed before and after it.
#include "platform/registry.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <windows.h>

namespace launcher::platform {
namespace {

// Gives each test a fresh backend and a key named after the test, so that tests cannot see each
// other's values. Some checks go through the Win32 API directly, so that a mistake the backend
// makes both when writing and when reading still shows.
class Win32RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = info->name();
        // Widening character by character works because a test's name is a plain ASCII identifier.
        m_key = u"Software\\Tarvel-Tests\\" + std::u16string(name.begin(), name.end());
        RegDeleteTreeW(HKEY_CURRENT_USER, wide(m_key));
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, wide(m_key)); }

    // On Windows wchar_t is also a 16-bit unit, so the text is only viewed differently, not
    // converted. The pointer is valid only as long as the string; a temporary lasts until the end
    // of the call it is passed to.
    static const wchar_t* wide(const std::u16string& text) {
        return reinterpret_cast<const wchar_t*>(text.c_str());
    }

    // The value as Windows reports it, read past the backend.
    std::pair<DWORD, std::vector<BYTE>> rawValue(const std::u16string& name) const {
        DWORD type = 0;
        DWORD size = 0;
        // The first call has no buffer and only asks for the size. RRF_NOEXPAND returns an
        // expandable string as it is stored, with its variables left in place.
        EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, wide(m_key), wide(name), RRF_RT_ANY | RRF_NOEXPAND, &type,
                               nullptr, &size),
                  ERROR_SUCCESS);
        std::vector<BYTE> data(size);
        EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, wide(m_key), wide(name), RRF_RT_ANY | RRF_NOEXPAND, &type,
                               data.data(), &size),
                  ERROR_SUCCESS);
        // The first size may be larger than the data, so the buffer is cut to what the second call
        // really wrote.
        data.resize(size);
        return {type, data};
    }

    std::unique_ptr<Registry> m_registry = makeSystemRegistry();
    std::u16string m_key;
};

// Spells out the expected bytes, low byte first: с (U+0441) becomes 41 04, and 😀, a surrogate
// pair, becomes 3D D8 00 DE.
std::vector<BYTE> utf16le(std::u16string_view text) {
    std::vector<BYTE> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return bytes;
}

TEST_F(Win32RegistryTest, StoresTextAsAStringValueWithOneNul) {
    // The last text needs its explicit length, since a plain literal would end at the inner NUL.
    // Its three units and the closing NUL make 8 bytes, so the backend must go by the length and
    // not stop at the first NUL.
    const std::vector<std::u16string> texts = {u"", u"Tarvel Launcher", u"сервер.рф 😀",
                                               std::u16string(u"a\0b", 3)};
    const auto key = m_registry->createKey(m_key, registry_access::read | registry_access::write);
    ASSERT_TRUE(key.has_value());
    const ScopedKey scoped(*m_registry, *key);
    for (const auto& text : texts) {
        ASSERT_TRUE(m_registry->setStringValue(*key, u"value", text).has_value());
        const auto [type, data] = rawValue(u"value");
        EXPECT_EQ(type, DWORD{REG_SZ});
        EXPECT_EQ(data, utf16le(text + u'\0'));
        EXPECT_EQ(data.size(), 2 * (text.size() + 1));
    }
    ASSERT_TRUE(m_registry->setStringValue(*key, u"", u"default").has_value());
    EXPECT_EQ(rawValue(u"").second, utf16le(std::u16string(u"default") + u'\0'));
}

TEST_F(Win32RegistryTest, AnswersTypeAndSizeThenTheData) {
    const auto key = m_registry->createKey(m_key, registry_access::read | registry_access::write);
    ASSERT_TRUE(key.has_value());
    const ScopedKey scoped(*m_registry, *key);
    const DWORD number = 0x12345678;
    // The value is written past the backend. The cast works because this backend's key handle is
    // the HKEY itself.
    ASSERT_EQ(RegSetValueExW(reinterpret_cast<HKEY>(*key), L"dw", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof(number)),
              ERROR_SUCCESS);

    const auto info = m_registry->queryValueInfo(*key, u"dw");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->type, registry_type::dword);
    EXPECT_EQ(info->size, 4U);

    std::vector<std::byte> buffer(4);
    const auto read = m_registry->queryValue(*key, u"dw", buffer);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size, 4U);
    // The bytes must come back exactly as they lie in memory, with no conversion of the number.
    EXPECT_EQ(std::memcmp(buffer.data(), &number, 4), 0);

    // Both sizes are too short for the 4 bytes. An empty buffer is refused like a short one, not
    // taken as a question about the size.
    for (const std::size_t small : {0U, 3U}) {
        std::vector<std::byte> tooSmall(small);
        EXPECT_EQ(m_registry->queryValue(*key, u"dw", tooSmall), std::unexpected(RegistryError::MoreData));
    }
    EXPECT_EQ(m_registry->queryValueInfo(*key, u"missing"), std::unexpected(RegistryError::NotFound));
    EXPECT_EQ(m_registry->queryValue(*key, u"missing", buffer), std::unexpected(RegistryError::NotFound));
}

TEST_F(Win32RegistryTest, CreatesMissingKeysAsNonVolatileKeys) {
    // Two levels are missing here, and one createKey call must make both.
    const std::u16string nested = m_key + u"\\Новый\\ключ";
    const auto key = m_registry->createKey(nested, registry_access::read | registry_access::write);
    ASSERT_TRUE(key.has_value());
    m_registry->closeKey(*key);

    // A volatile key cannot hold a non-volatile one, so this child shows what the parent is.
    HKEY child = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wide(nested + u"\\child"), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &child, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(child);

    // Opening it again finds what is there.
    const auto again = m_registry->createKey(nested, registry_access::read);
    ASSERT_TRUE(again.has_value());
    // NotFound for the value, rather than an access error, shows that the reopened key can be
    // queried with read access alone.
    EXPECT_EQ(m_registry->queryValueInfo(*again, u"x"), std::unexpected(RegistryError::NotFound));
    m_registry->closeKey(*again);
}

TEST_F(Win32RegistryTest, AKeyThatRefusesAccessIsReportedAsSuch) {
    HKEY locked = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wide(m_key), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &locked, nullptr),
              ERROR_SUCCESS);
    // A descriptor whose access list is present but has no entries grants nobody access. Passing a
    // null list instead would grant everyone access, and the test would prove nothing.
    SECURITY_DESCRIPTOR descriptor;
    ACL emptyAcl;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(&emptyAcl, sizeof(emptyAcl), ACL_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, &emptyAcl, FALSE);
    ASSERT_EQ(RegSetKeySecurity(locked, DACL_SECURITY_INFORMATION, &descriptor), ERROR_SUCCESS);
    // Access is checked when a key is opened, so this handle would keep its rights; the backend
    // has to open the key anew to be refused.
    RegCloseKey(locked);

    EXPECT_EQ(m_registry->createKey(m_key, registry_access::read | registry_access::write),
              std::unexpected(RegistryError::AccessDenied));
    // Deleted here with a check, because TearDown ignores the result of its own deletion and a
    // locked key left behind would go unnoticed until the next run.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, wide(m_key)), ERROR_SUCCESS);
}

} // namespace
} // namespace launcher::platform
