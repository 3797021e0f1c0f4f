// The current user's registry, in the shape of the Win32 registry functions. On Windows it is the
// real HKEY_CURRENT_USER; on Linux it is the user hive of the Wine prefix that runs Windows games.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>

namespace launcher::platform {

// Value types, with their Win32 numbers.
namespace registry_type {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t string = 1;       // REG_SZ
inline constexpr std::uint32_t expandString = 2; // REG_EXPAND_SZ
inline constexpr std::uint32_t binary = 3;       // REG_BINARY
inline constexpr std::uint32_t dword = 4;        // REG_DWORD
inline constexpr std::uint32_t multiString = 7;  // REG_MULTI_SZ
inline constexpr std::uint32_t qword = 11;       // REG_QWORD
} // namespace registry_type

// Access rights, with their Win32 numbers.
namespace registry_access {
inline constexpr std::uint32_t queryValue = 0x0001;
inline constexpr std::uint32_t setValue = 0x0002;
inline constexpr std::uint32_t read = 0x20019;  // KEY_READ
inline constexpr std::uint32_t write = 0x20006; // KEY_WRITE
} // namespace registry_access

enum class RegistryError : std::uint8_t {
    NotFound,     // no such value (or the key vanished)
    MoreData,     // the buffer is smaller than the value
    AccessDenied, // the handle lacks the right, or the system refused
    Unavailable,  // the hive cannot be reached at all (on Linux: no Wine prefix)
    Damaged,      // the hive is not in a format this layer understands; it is left alone
    Failed,       // any other failure of the underlying system
};

// An open key. Its meaning belongs to the backend (an HKEY on Windows).
using RegistryKey = std::uintptr_t;

struct RegistryValueInfo {
    std::uint32_t type = registry_type::none;
    std::uint32_t size = 0; // bytes
};

// One REG_SZ value to store: its name (empty for the key's default value) and its text.
struct RegistryString {
    std::u16string_view name;
    std::u16string_view text;
};

class Registry {
public:
    virtual ~Registry() = default;

    // Opens `subKey` of HKEY_CURRENT_USER, creating it (non-volatile, no class) when missing.
    virtual std::expected<RegistryKey, RegistryError> createKey(std::u16string_view subKey,
                                                                std::uint32_t access) = 0;

    // The value's type and size in bytes. An empty name is the key's default value.
    virtual std::expected<RegistryValueInfo, RegistryError> queryValueInfo(RegistryKey key,
                                                                           std::u16string_view name) = 0;

    // Copies the value's data into `buffer` and answers its type and size; MoreData when the data
    // does not fit (nothing is copied then).
    virtual std::expected<RegistryValueInfo, RegistryError>
    queryValue(RegistryKey key, std::u16string_view name, std::span<std::byte> buffer) = 0;

    // Stores `text` as REG_SZ: its UTF-16LE units and one terminating NUL, 2 × (units + 1) bytes.
    virtual std::expected<void, RegistryError> setStringValue(RegistryKey key, std::u16string_view name,
                                                              std::u16string_view text) = 0;

    // Stores several REG_SZ values of one key, as one change where the backend can make it one (a
    // reader or a crash then finds all of them or none). By default: one after the other.
    virtual std::expected<void, RegistryError> setStringValues(RegistryKey key,
                                                               std::span<const RegistryString> values) {
        for (const auto& value : values) {
            if (auto written = setStringValue(key, value.name, value.text); !written) {
                return written;
            }
        }
        return {};
    }

    virtual void closeKey(RegistryKey key) = 0;
};

// Closes a key when it goes out of scope, so that every path closes it.
class ScopedKey {
public:
    ScopedKey(Registry& registry, RegistryKey key) : m_registry(registry), m_key(key) {}
    ~ScopedKey() { m_registry.closeKey(m_key); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;

    RegistryKey get() const { return m_key; }

private:
    Registry& m_registry;
    RegistryKey m_key;
};

// The current user's registry of this system. On Linux: the user hive of the prefix the client is
// installed in (posix/client_prefix.hpp), looked up whenever a key is opened while none is open.
std::unique_ptr<Registry> makeSystemRegistry();

} // namespace launcher::platform
