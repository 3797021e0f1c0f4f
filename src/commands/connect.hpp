// `connect`: hands the chosen game server to the RAGE Multiplayer client through its registry
// settings, then starts the client's updater.
#pragma once

#include "platform/process.hpp"
#include "platform/registry.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace launcher::commands {

inline constexpr std::string_view connectPathError =
    "Ошибка получения пути RAGEMP. Возможно, RAGEMP не установлен";
inline constexpr std::string_view connectRegistryError = "Ошибка обновления реестра";
inline constexpr std::string_view connectStartError = "Не удалось запустить RAGEMP";

inline constexpr std::uint16_t defaultGamePort = 22005;

// Reads `rage_path` and writes `launch2.ip` (`ip` unchanged), `launch2.port` (`port`, else 22005)
// and `launch2.params` under HKCU\Software\RAGE-MP, all through one opening of the key, then
// starts `updater.exe` from the folder in `rage_path` with the verb "runas". Fails with one of the
// three texts above; values written before a failure stay.
std::expected<void, std::string> connect(std::string_view ip, std::optional<std::uint16_t> port,
                                         platform::Registry& registry, platform::ProcessStarter& starter);

} // namespace launcher::commands
