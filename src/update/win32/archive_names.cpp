#include "update/archive_names.hpp"

#include "encoding/utf16.hpp"

#include <archive_entry.h>
#include <string_view>

namespace launcher::update {

ArchiveNameScope::ArchiveNameScope() = default;
ArchiveNameScope::~ArchiveNameScope() = default;

std::optional<std::string> entryName(archive_entry* entry) {
    const wchar_t* name = archive_entry_pathname_w(entry);
    if (name == nullptr) {
        return std::nullopt;
    }
    const std::wstring_view wide(name);
    return encoding::utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

void setEntryTarget(archive_entry* entry, const std::filesystem::path& target) {
    archive_entry_copy_pathname_w(entry, target.c_str());
}

} // namespace launcher::update
