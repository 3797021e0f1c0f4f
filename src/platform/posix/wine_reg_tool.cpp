#include "platform/posix/wine_reg_tool.hpp"

#include "encoding/utf16.hpp"
#include "platform/files.hpp"
#include "platform/posix/hive_file.hpp"
#include "platform/posix/reg_export.hpp"
#include "platform/posix/spawn.hpp"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace launcher::platform {
namespace {

std::optional<std::string> fullKeyName(std::u16string_view subKey) {
    return encoding::utf16ToUtf8(u"HKCU\\" + std::u16string(subKey));
}

// A folder of our own for one export, removed with everything in it.
class ScratchFolder {
public:
    // In the temporary folder; or, for a server in a sandbox whose /tmp is its own, in the prefix,
    // which both sides see at the same path.
    static std::optional<ScratchFolder> create(const WinePrefix& prefix,
                                               const std::optional<RunningServer>& server) {
        std::filesystem::path base;
        if (server && server->place == RunningServer::Place::OtherNamespace) {
            base = prefix.folder() / ".tarvel-reg-XXXXXX";
        } else if (const auto temporary = temporaryDirectory()) {
            base = *temporary / "tarvel-reg-XXXXXX";
        } else {
            return std::nullopt;
        }
        std::string pattern = base.string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return std::nullopt;
        }
        return ScratchFolder(pattern);
    }
    ScratchFolder(ScratchFolder&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ~ScratchFolder() {
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    explicit ScratchFolder(std::filesystem::path path) : m_path(std::move(path)) {}
    std::filesystem::path m_path;
};

// \\?\unix\ names a Unix path whatever drives the prefix maps.
std::string unixPathForWine(const std::filesystem::path& file) {
    return "\\\\?\\unix" + file.string();
}

} // namespace

std::expected<void, RegistryError> WineRegTool::run(const std::optional<RunningServer>& server,
                                                    std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "reg");
    // Under LC_ALL=C Wine turns non-ASCII arguments into garbage; reg itself needs no other locale.
    const auto command = m_prefix.wineCommand(server, std::move(arguments), {"LC_ALL=C.UTF-8"});
    if (!command) {
        return std::unexpected(RegistryError::Unavailable);
    }
    const auto status = runAndWait(*command);
    if (!status) {
        return std::unexpected(RegistryError::Unavailable);
    }
    if (*status != 0) {
        return std::unexpected(RegistryError::Failed);
    }
    return {};
}

std::expected<void, RegistryError> WineRegTool::createKey(std::u16string_view subKey) const {
    const auto server = m_prefix.runningServer();
    auto scratch = ScratchFolder::create(m_prefix, server);
    if (!scratch) {
        return std::unexpected(RegistryError::Failed);
    }
    const std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" +
                                std::u16string(subKey) + u"]\r\n\r\n";
    std::string bytes = "\xff\xfe";
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    const std::filesystem::path file = scratch->path() / "key.reg";
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        if (!out.flush()) {
            return std::unexpected(RegistryError::Failed);
        }
    }
    return run(server, {"import", unixPathForWine(file)});
}

std::expected<std::vector<HiveValue>, RegistryError>
WineRegTool::exportKey(std::u16string_view subKey) const {
    const auto key = fullKeyName(subKey);
    const auto server = m_prefix.runningServer();
    auto scratch = ScratchFolder::create(m_prefix, server);
    if (!key || !scratch) {
        return std::unexpected(RegistryError::Failed);
    }
    const std::filesystem::path file = scratch->path() / "key.reg";
    if (auto ran = run(server, {"export", *key, unixPathForWine(file), "/y"}); !ran) {
        return std::unexpected(ran.error() == RegistryError::Failed ? RegistryError::NotFound : ran.error());
    }
    const auto bytes = readWholeFile(file);
    if (!bytes) {
        return std::unexpected(RegistryError::Failed);
    }
    auto values = parseRegExport(*bytes, u"HKEY_CURRENT_USER\\" + std::u16string(subKey));
    if (!values) {
        return std::unexpected(RegistryError::Damaged);
    }
    return std::move(*values);
}

std::expected<void, RegistryError>
WineRegTool::setString(std::u16string_view subKey, std::u16string_view name, std::u16string_view text) const {
    const auto key = fullKeyName(subKey);
    const auto valueName = encoding::utf16ToUtf8(name);
    const auto data = encoding::utf16ToUtf8(text);
    if (!key || !valueName || !data || text.find(u'\0') != std::u16string_view::npos ||
        name.find(u'\0') != std::u16string_view::npos) {
        return std::unexpected(RegistryError::Failed);
    }
    std::vector<std::string> arguments{"add", *key};
    if (valueName->empty()) {
        arguments.emplace_back("/ve");
    } else {
        arguments.insert(arguments.end(), {"/v", *valueName});
    }
    arguments.insert(arguments.end(), {"/t", "REG_SZ", "/d", *data, "/f"});
    return run(m_prefix.runningServer(), std::move(arguments));
}

} // namespace launcher::platform
