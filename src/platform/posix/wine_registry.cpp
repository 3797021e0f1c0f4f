#include "platform/posix/wine_registry.hpp"

#include "encoding/text.hpp"
#include "platform/posix/client_prefix.hpp"
#include "platform/posix/fault_point.hpp"

#include <algorithm>
#include <cstring>

namespace launcher::platform {

// A fixed prefix becomes a locator that returns the same one at each call.
WineRegistry::WineRegistry(WinePrefix prefix, HiveReplacer replacer)
    : WineRegistry(PrefixLocator([prefix = std::move(prefix)] { return prefix; }), std::move(replacer)) {}

// The prefix and the tool are built on an empty path and are of no use until createKey asks the
// locator.
WineRegistry::WineRegistry(PrefixLocator locate, HiveReplacer replacer)
    : m_locate(std::move(locate)), m_prefix(std::filesystem::path()), m_tool(m_prefix),
      m_replacer(std::move(replacer)) {}

std::expected<WineHive, RegistryError> WineRegistry::loadHive() const {
    const auto text = readWholeFile(m_prefix.userHive());
    if (!text) {
        // A hive that cannot be read in a usable prefix is a failure; when the prefix itself is
        // gone, there is no registry.
        return std::unexpected(m_prefix.exists() ? RegistryError::Failed : RegistryError::Unavailable);
    }
    // The callers stop at this error, so a hive that does not parse is not written back.
    auto hive = WineHive::parse(*text);
    if (!hive) {
        return std::unexpected(RegistryError::Damaged);
    }
    return std::move(*hive);
}

std::expected<std::vector<HiveValue>, RegistryError>
WineRegistry::savedValues(std::u16string_view subKey) const {
    const auto hive = loadHive();
    if (!hive) {
        return std::unexpected(hive.error());
    }
    if (!hive->hasKey(subKey)) {
        return std::unexpected(RegistryError::Unavailable);
    }
    return hive->values(subKey);
}

std::expected<void, RegistryError> WineRegistry::storeHive(const WineHive& hive) const {
    if (!m_replacer(m_prefix.userHive(), hive.serialize())) {
        return std::unexpected(RegistryError::Failed);
    }
    return {};
}

// Keeps the rule that the folder lock is held between calls just while a key is open. Called after
// a key is closed and after an open that failed.
void WineRegistry::releaseLockIfIdle() {
    if (m_keys.empty()) {
        m_lock.reset();
    }
}

std::expected<RegistryKey, RegistryError> WineRegistry::createKey(std::u16string_view subKey,
                                                                  std::uint32_t access) {
    const std::lock_guard guard(m_mutex);
    if (m_keys.empty()) {
        m_prefix = m_locate();
        m_tool = WineRegTool(m_prefix);
    }
    // Without a prefix there is no registry; Wine would make a new prefix, the launcher never does.
    if (!m_prefix.exists()) {
        return std::unexpected(RegistryError::Unavailable);
    }
    const bool blank = std::all_of(subKey.begin(), subKey.end(), [](char16_t unit) { return unit == u'\\'; });
    if (blank || subKey.find(u'\0') != std::u16string_view::npos) {
        return std::unexpected(RegistryError::Failed);
    }
    if (!m_lock) {
        auto lock = FolderLock::acquire(m_prefix.folder());
        if (!lock) {
            return std::unexpected(RegistryError::Failed);
        }
        m_lock.emplace(std::move(*lock));
        faultPoint("hive-locked");
        // Every writer of the hive holds this lock while it writes; what a killed one left goes.
        removeAbandonedReplacements(m_prefix.userHive());
    }
    std::expected<void, RegistryError> opened;
    std::optional<std::vector<HiveValue>> exported;
    if (m_prefix.serverRunning()) {
        // The export that shows the key exists also serves the queries that usually follow.
        auto values = m_tool.exportKey(subKey);
        if (!values && values.error() == RegistryError::NotFound) {
            opened = m_tool.createKey(subKey);
            values = std::vector<HiveValue>{};
        } else if (!values && values.error() == RegistryError::Unavailable) {
            // A server that cannot be reached (one in a sandbox we may not enter): what it saved
            // last can be read, but every change refuses, as it would overwrite one made here.
            values = savedValues(subKey);
        }
        if (opened && !values) {
            opened = std::unexpected(values.error());
        } else if (opened) {
            exported = std::move(*values);
        }
    } else if (auto hive = loadHive(); !hive) {
        opened = std::unexpected(hive.error());
    } else if (hive->createKey(subKey, HiveTime::now())) {
        opened = storeHive(*hive);
        if (opened && m_prefix.serverRunning()) {
            opened = m_tool.createKey(subKey); // see setStringValues
        }
    }
    if (!opened) {
        releaseLockIfIdle();
        return std::unexpected(opened.error());
    }
    const RegistryKey key = m_nextKey++;
    m_keys.emplace(key, OpenKey{std::u16string(subKey), access, std::move(exported)});
    return key;
}

std::expected<HiveValue, RegistryError> WineRegistry::lookup(RegistryKey key, std::u16string_view name) {
    const auto open = m_keys.find(key);
    if (open == m_keys.end()) {
        return std::unexpected(RegistryError::Failed);
    }
    if ((open->second.access & registry_access::queryValue) == 0) {
        return std::unexpected(RegistryError::AccessDenied);
    }
    const auto sameName = [&](const HiveValue& value) {
        return encoding::equalsIgnoringAsciiCase(value.name, name);
    };
    if (m_prefix.serverRunning()) {
        auto& exported = open->second.exported;
        if (!exported) {
            auto values = m_tool.exportKey(open->second.path);
            if (!values) {
                return std::unexpected(values.error());
            }
            exported = std::move(*values);
        }
        const auto found = std::find_if(exported->begin(), exported->end(), sameName);
        if (found == exported->end()) {
            return std::unexpected(RegistryError::NotFound);
        }
        return *found;
    }
    const auto hive = loadHive();
    if (!hive) {
        return std::unexpected(hive.error());
    }
    const HiveValue* value = hive->findValue(open->second.path, name);
    if (value == nullptr) {
        return std::unexpected(RegistryError::NotFound);
    }
    return *value;
}

std::expected<RegistryValueInfo, RegistryError> WineRegistry::queryValueInfo(RegistryKey key,
                                                                             std::u16string_view name) {
    const std::lock_guard guard(m_mutex);
    const auto value = lookup(key, name);
    if (!value) {
        return std::unexpected(value.error());
    }
    // The size is in bytes and counts the terminating NUL if the data has one: "Hi" as
    // hiveStringData stores it is 6.
    return RegistryValueInfo{value->type, static_cast<std::uint32_t>(value->data.size())};
}

std::expected<RegistryValueInfo, RegistryError>
WineRegistry::queryValue(RegistryKey key, std::u16string_view name, std::span<std::byte> buffer) {
    const std::lock_guard guard(m_mutex);
    const auto value = lookup(key, name);
    if (!value) {
        return std::unexpected(value.error());
    }
    // Nothing is copied when the buffer is too small; queryValueInfo tells the size needed.
    if (value->data.size() > buffer.size()) {
        return std::unexpected(RegistryError::MoreData);
    }
    // memcpy must not be given null pointers even for zero bytes, and an empty vector or buffer
    // may have one.
    if (!value->data.empty()) {
        std::memcpy(buffer.data(), value->data.data(), value->data.size());
    }
    return RegistryValueInfo{value->type, static_cast<std::uint32_t>(value->data.size())};
}

std::expected<void, RegistryError> WineRegistry::setStringValue(RegistryKey key, std::u16string_view name,
                                                                std::u16string_view text) {
    // A batch of one; the mutex is taken in setStringValues, not here.
    const RegistryString value{name, text};
    return setStringValues(key, std::span(&value, 1));
}

std::expected<void, RegistryError> WineRegistry::setStringValues(RegistryKey key,
                                                                 std::span<const RegistryString> values) {
    const std::lock_guard guard(m_mutex);
    const auto open = m_keys.find(key);
    if (open == m_keys.end()) {
        return std::unexpected(RegistryError::Failed);
    }
    if ((open->second.access & registry_access::setValue) == 0) {
        return std::unexpected(RegistryError::AccessDenied);
    }
    // Dropped before the write, so that even a write that fails halfway leaves no outdated list
    // for lookup.
    open->second.exported.reset();
    if (m_prefix.serverRunning()) {
        return setThroughServer(open->second.path, values);
    }
    auto hive = loadHive();
    if (!hive) {
        return std::unexpected(hive.error());
    }
    const HiveTime now = HiveTime::now();
    // All values go into the hive in memory and the file is replaced once, so an error in this
    // loop leaves the file as it was.
    for (const auto& value : values) {
        const HiveValue stored{std::u16string(value.name), registry_type::string, hiveStringData(value.text)};
        if (!hive->setValue(open->second.path, stored, now)) {
            return std::unexpected(RegistryError::Failed); // the key was deleted meanwhile
        }
    }
    if (auto stored = storeHive(*hive); !stored) {
        return stored;
    }
    // A server that started since the check above may have loaded the old file; it would write
    // that back over ours once anything changes its registry. It gets the same values too.
    if (m_prefix.serverRunning()) {
        return setThroughServer(open->second.path, values);
    }
    return {};
}

std::expected<void, RegistryError>
WineRegistry::setThroughServer(std::u16string_view path, std::span<const RegistryString> values) const {
    // The server holds the live hive; `wine reg add` changes one value per call.
    for (const auto& value : values) {
        if (auto written = m_tool.setString(path, value.name, value.text); !written) {
            return written;
        }
    }
    return {};
}

void WineRegistry::closeKey(RegistryKey key) {
    const std::lock_guard guard(m_mutex);
    // An unknown key erases nothing. Closing the last one frees the folder lock, and the next
    // createKey looks the prefix up again.
    m_keys.erase(key);
    releaseLockIfIdle();
}

std::unique_ptr<Registry> makeSystemRegistry() {
    // clientPrefix is passed as a function, not called here, so the prefix is looked up when a
    // first key is opened.
    return std::make_unique<WineRegistry>(PrefixLocator(clientPrefix));
}

} // namespace launcher::platform
