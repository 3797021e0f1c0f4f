#include "commands/connect.hpp"

#include "commands/registry_text.hpp"
#include "commands/windows_path.hpp"
#include "encoding/utf16.hpp"

namespace launcher::commands {
namespace {

constexpr std::u16string_view settingsKey = u"Software\\RAGE-MP";
constexpr std::uint32_t readWriteAccess = platform::registry_access::read | platform::registry_access::write;

std::unexpected<std::string> failure(std::string_view text) {
    return std::unexpected(std::string(text));
}

std::expected<void, platform::RegistryError> writeSettings(platform::Registry& registry,
                                                           platform::RegistryKey key, std::string_view ip,
                                                           std::uint16_t port) {
    // JSON text is always valid UTF-8; anything else cannot be stored as a string value.
    const auto ipText = encoding::utf8ToUtf16(ip);
    if (!ipText) {
        return std::unexpected(platform::RegistryError::Failed);
    }
    const std::string portDigits = std::to_string(port);
    const std::u16string portText(portDigits.begin(), portDigits.end());
    // One change where the registry allows it, so the client never finds a new address beside an
    // old port.
    const platform::RegistryString values[] = {
        {u"launch2.ip", *ipText},
        {u"launch2.port", portText},
        {u"launch2.params", u"Tarvel Launcher"},
    };
    return registry.setStringValues(key, values);
}

} // namespace

std::expected<void, std::string> connect(std::string_view ip, std::optional<std::uint16_t> port,
                                         platform::Registry& registry, platform::ProcessStarter& starter) {
    // One opening for the read and the writes: on Wine the prefix stays locked from the first to
    // the last, so no other launcher changes the key between them.
    const auto key = registry.createKey(settingsKey, readWriteAccess);
    if (!key) {
        return failure(connectPathError);
    }
    std::u16string updaterPath;
    { // closed, and the prefix unlocked, before the updater starts
        const platform::ScopedKey settings(registry, *key);
        const auto ragePath = readRegistryText(registry, settings.get(), u"rage_path");
        if (!ragePath) {
            return failure(connectPathError);
        }
        updaterPath = joinWindowsPath(*ragePath, u"updater.exe");
        if (!writeSettings(registry, settings.get(), ip, port.value_or(defaultGamePort))) {
            return failure(connectRegistryError);
        }
    }

    const platform::ShellExecuteRequest request{
        .verb = u"runas",
        .file = updaterPath,
        .parameters = {},
        .directory = windowsParentFolder(updaterPath),
        .show = platform::ShowMode::Normal,
    };
    // The values stay written when the start fails, so a retry (or the client itself) finds them.
    if (!starter.shellExecute(request)) {
        return failure(connectStartError);
    }
    return {};
}

} // namespace launcher::commands
