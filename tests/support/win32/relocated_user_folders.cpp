#include "support/win32/relocated_user_folders.hpp"

#include <stdexcept>
#include <string>
#include <windows.h>

namespace launcher::test {
namespace {

// Where Windows keeps the user's folders, as a relocation of the folder by the user or by policy
// leaves them. SHGetKnownFolderPath reads it; the LOCALAPPDATA variable alone does not move it.
constexpr const wchar_t* shellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const wchar_t* localAppDataValue = L"Local AppData";
constexpr const wchar_t* profileName = L"Тест Пользователь";

LSTATUS writeValue(DWORD type, const std::wstring& data) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, shellFolders, localAppDataValue, type, data.c_str(),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

constexpr DWORD textValues = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;

} // namespace

RelocatedUserFolders::RelocatedUserFolders() {
    std::filesystem::create_directories(temporaryDirectory());

    DWORD type = 0;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, shellFolders, localAppDataValue, textValues, &type, nullptr, &size) ==
        ERROR_SUCCESS) {
        std::wstring data(size / sizeof(wchar_t), L'\0');
        RegGetValueW(HKEY_CURRENT_USER, shellFolders, localAppDataValue, textValues, &type, data.data(),
                     &size);
        data.resize(wcsnlen(data.c_str(), data.size()));
        // A test program that ended before it could move the folder back left its own: the
        // system's default stands in for it.
        if (data.find(profileName) != std::wstring::npos) {
            type = REG_EXPAND_SZ;
            data = L"%USERPROFILE%\\AppData\\Local";
        }
        m_oldValue = ShellFolderValue{type, std::move(data)};
    }
    if (const LSTATUS status = writeValue(REG_SZ, localApplicationData().wstring());
        status != ERROR_SUCCESS) {
        throw std::runtime_error("could not move the local application-data folder: error " +
                                 std::to_string(status));
    }
    m_temporary.emplace(temporaryDirectory());
    m_localAppData.emplace(u"LOCALAPPDATA", localApplicationData().u16string());
}

RelocatedUserFolders::~RelocatedUserFolders() {
    if (m_oldValue) {
        writeValue(m_oldValue->type, m_oldValue->data);
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, shellFolders, localAppDataValue);
    }
}

std::filesystem::path RelocatedUserFolders::localApplicationData() const {
    return m_root.path() / profileName / L"AppData" / L"Local";
}

std::filesystem::path RelocatedUserFolders::temporaryDirectory() const {
    return localApplicationData() / L"Temp";
}

} // namespace launcher::test
