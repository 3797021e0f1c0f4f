// The registry of Windows itself, HKEY_CURRENT_USER.
#include "platform/registry.hpp"
#include "platform/win32/wide_text.hpp"

#include <windows.h>

namespace launcher::platform {
namespace {

// Codes not listed here become Failed, so the original status is lost to the caller.
RegistryError errorOf(LSTATUS status) {
    switch (status) {
    case ERROR_FILE_NOT_FOUND:
        return RegistryError::NotFound;
    case ERROR_MORE_DATA:
        return RegistryError::MoreData;
    case ERROR_ACCESS_DENIED:
        return RegistryError::AccessDenied;
    default:
        return RegistryError::Failed;
    }
}

// A RegistryKey is the HKEY itself in another type; createKey makes the opposite cast. Only a key
// from there that has not been closed yet is valid.
HKEY handleOf(RegistryKey key) {
    return reinterpret_cast<HKEY>(key);
}

// Holds no state of its own: an open key exists only as the handle the caller carries, so the
// caller has to pass it to closeKey.
class Win32Registry final : public Registry {
public:
    std::expected<RegistryKey, RegistryError> createKey(std::u16string_view subKey,
                                                        std::uint32_t access) override {
        HKEY key = nullptr;
        // Opens the key when it exists and creates it, with missing parents, when it does not; the
        // null disposition pointer means success does not tell which. The temporary from toWide
        // lives until the call has returned, so its c_str() stays valid.
        const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, toWide(subKey).c_str(), 0, nullptr,
                                               REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS) {
            return std::unexpected(errorOf(status));
        }
        return reinterpret_cast<RegistryKey>(key);
    }

    std::expected<RegistryValueInfo, RegistryError> queryValueInfo(RegistryKey key,
                                                                   std::u16string_view name) override {
        DWORD type = 0;
        DWORD size = 0;
        // A null data pointer makes this a query of type and size alone. The size is in bytes and
        // counts a stored terminator: "abc" written by setStringValue gives 8.
        const LSTATUS status =
            RegQueryValueExW(handleOf(key), toWide(name).c_str(), nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS) {
            return std::unexpected(errorOf(status));
        }
        return RegistryValueInfo{type, size};
    }

    std::expected<RegistryValueInfo, RegistryError> queryValue(RegistryKey key, std::u16string_view name,
                                                               std::span<std::byte> buffer) override {
        DWORD type = 0;
        // Goes in as the capacity of the buffer in bytes and comes back as the size of the value.
        // A buffer that is too small but not empty fails with ERROR_MORE_DATA, which errorOf turns
        // into MoreData.
        DWORD size = static_cast<DWORD>(buffer.size());
        const LSTATUS status = RegQueryValueExW(handleOf(key), toWide(name).c_str(), nullptr, &type,
                                                reinterpret_cast<BYTE*>(buffer.data()), &size);
        if (status != ERROR_SUCCESS) {
            return std::unexpected(errorOf(status));
        }
        // With an empty buffer the call is only a size query and succeeds for any value.
        if (size > buffer.size()) {
            return std::unexpected(RegistryError::MoreData);
        }
        return RegistryValueInfo{type, size};
    }

    std::expected<void, RegistryError> setStringValue(RegistryKey key, std::u16string_view name,
                                                      std::u16string_view text) override {
        const std::wstring data = toWide(text);
        // REG_SZ data is measured in bytes and includes the terminating NUL: "abc" takes 2 * (3 +
        // 1) = 8 bytes, and an empty text still takes 2.
        const auto size = static_cast<DWORD>(sizeof(wchar_t) * (data.size() + 1));
        const LSTATUS status = RegSetValueExW(handleOf(key), toWide(name).c_str(), 0, REG_SZ,
                                              reinterpret_cast<const BYTE*>(data.c_str()), size);
        if (status != ERROR_SUCCESS) {
            return std::unexpected(errorOf(status));
        }
        return {};
    }

    // The key must not be used after this; the status of the close is ignored.
    void closeKey(RegistryKey key) override { RegCloseKey(handleOf(key)); }
};

} // namespace

std::unique_ptr<Registry> makeSystemRegistry() {
    return std::make_unique<Win32Registry>();
}

} // namespace launcher::platform
