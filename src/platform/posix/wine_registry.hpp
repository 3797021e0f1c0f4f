// HKEY_CURRENT_USER on Linux: the user hive of a Wine prefix.
//
// With no wineserver running, `user.reg` is edited directly: read, changed in memory and written
// back whole in place of the old file, keeping every other line byte for byte. A running server
// holds the live hive and would overwrite such an edit, so then every call goes through the
// prefix's own `wine reg` (for a server in a sandbox, run inside it). Each call checks which case
// holds. A server that cannot be reached leaves its saved values readable and refuses every change. The
// values of one `setStringValues` are one change of the file: a crash leaves all of them or none.
//
// The prefix is looked up when the first key of a sequence is opened, and kept while any is open.
// While any key is open the prefix is locked (flock on its folder), so two launchers never
// interleave the changes they make between opening a key and closing it. One object per thread.
#pragma once

#include "platform/posix/hive_file.hpp"
#include "platform/posix/wine_hive.hpp"
#include "platform/posix/wine_prefix.hpp"
#include "platform/posix/wine_reg_tool.hpp"
#include "platform/registry.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace launcher::platform {

class WineRegistry final : public Registry {
public:
    explicit WineRegistry(WinePrefix prefix, HiveReplacer replacer = replaceFileAtomically);
    // The prefix is looked up whenever a key is opened while none is open.
    explicit WineRegistry(PrefixLocator locate, HiveReplacer replacer = replaceFileAtomically);

    std::expected<RegistryKey, RegistryError> createKey(std::u16string_view subKey,
                                                        std::uint32_t access) override;
    std::expected<RegistryValueInfo, RegistryError> queryValueInfo(RegistryKey key,
                                                                   std::u16string_view name) override;
    std::expected<RegistryValueInfo, RegistryError> queryValue(RegistryKey key, std::u16string_view name,
                                                               std::span<std::byte> buffer) override;
    std::expected<void, RegistryError> setStringValue(RegistryKey key, std::u16string_view name,
                                                      std::u16string_view text) override;
    std::expected<void, RegistryError> setStringValues(RegistryKey key,
                                                       std::span<const RegistryString> values) override;
    void closeKey(RegistryKey key) override;

private:
    struct OpenKey {
        std::u16string path;
        std::uint32_t access = 0;
        // Values from the last `reg export`, kept until this handle changes a value.
        std::optional<std::vector<HiveValue>> exported;
    };

    std::expected<WineHive, RegistryError> loadHive() const;
    // The key's values in user.reg as a server saved them; Unavailable when it holds no such key.
    std::expected<std::vector<HiveValue>, RegistryError> savedValues(std::u16string_view subKey) const;
    std::expected<void, RegistryError> storeHive(const WineHive& hive) const;
    std::expected<void, RegistryError> setThroughServer(std::u16string_view path,
                                                        std::span<const RegistryString> values) const;
    std::expected<HiveValue, RegistryError> lookup(RegistryKey key, std::u16string_view name);
    void releaseLockIfIdle();

    PrefixLocator m_locate;
    WinePrefix m_prefix;
    WineRegTool m_tool;
    HiveReplacer m_replacer;
    std::mutex m_mutex;
    std::map<RegistryKey, OpenKey> m_keys;
    RegistryKey m_nextKey = 1;
    std::optional<FolderLock> m_lock;
};

} // namespace launcher::platform
