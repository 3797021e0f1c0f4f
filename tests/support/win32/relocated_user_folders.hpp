// A user whose profile folder has a blank and Cyrillic letters in its name, for a scope.
#pragma once

#include "support/environment.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace launcher::test {

// Moves this user's temporary directory (TMP, TEMP) and local application-data folder
// (LOCALAPPDATA, and the known folder the system answers) into "…\Тест Пользователь\AppData\Local"
// in a new test folder, and back at the end. The known folder is read from the user's registry,
// which the whole Wine prefix shares: test programs must not run side by side while one of these
// exists.
class RelocatedUserFolders {
public:
    RelocatedUserFolders();
    ~RelocatedUserFolders();
    RelocatedUserFolders(const RelocatedUserFolders&) = delete;
    RelocatedUserFolders& operator=(const RelocatedUserFolders&) = delete;

    std::filesystem::path localApplicationData() const; // …\Тест Пользователь\AppData\Local
    std::filesystem::path temporaryDirectory() const;   // …\Тест Пользователь\AppData\Local\Temp

private:
    struct ShellFolderValue {
        unsigned long type;
        std::wstring data;
    };

    TempDir m_root;
    std::optional<ShellFolderValue> m_oldValue; // none: the value did not exist
    std::optional<ScopedTemporaryDirectory> m_temporary;
    std::optional<ScopedVariable> m_localAppData;
};

} // namespace launcher::test
