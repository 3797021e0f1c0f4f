#include "update/archive_names.hpp"

#include "encoding/utf16.hpp"
#include "platform/win32/wide_text.hpp"

#include <archive_entry.h>

namespace launcher::update {

ArchiveNameScope::ArchiveNameScope() = default;
ArchiveNameScope::~ArchiveNameScope() = default;

std::optional<std::string> entryName(archive_entry* entry) {
    const wchar_t* name = archive_entry_pathname_w(entry);
    if (name == nullptr) {
        return std::nullopt;
    }
    return encoding::utf16ToUtf8(platform::fromWide(name));
}

void setEntryTarget(archive_entry* entry, const std::filesystem::path& target) {
    archive_entry_copy_pathname_w(entry, target.c_str());
}

} // namespace launcher::update
