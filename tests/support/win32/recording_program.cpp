// A stand-in for programs the launcher starts (the client's updater, an installer, msiexec). It
// writes what it was given next to itself, into "<its own path>.record", as UTF-8 lines:
//   tail=<the command line after the program name, as the system passed it>
//   cwd=<the working folder>
//   show=<the show command the starter asked for, or "none">
//   arg=<one line for each argument, split by the system's rules>
//   env=<one line NAME=value for each variable of its environment>
//   end
// The file appears whole (written aside, then renamed); the last line lets a reader be sure.
// clang-format off: the shell headers need <windows.h> before them.
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "utf8_text.hpp"

#include <cwchar>
#include <string>

namespace {

using launcher::test::utf8;

// The command line without its first token, which the system quotes or ends at a blank.
std::wstring commandTail(const wchar_t* line) {
    std::wstring_view rest(line);
    std::size_t i = 0;
    if (!rest.empty() && rest[0] == L'"') {
        const std::size_t close = rest.find(L'"', 1);
        i = close == std::wstring_view::npos ? rest.size() : close + 1;
    } else {
        while (i < rest.size() && rest[i] != L' ' && rest[i] != L'\t') {
            ++i;
        }
    }
    while (i < rest.size() && (rest[i] == L' ' || rest[i] == L'\t')) {
        ++i;
    }
    return std::wstring(rest.substr(i));
}

std::wstring modulePath() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring currentFolder() {
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

} // namespace

int wmain() {
    const wchar_t* line = GetCommandLineW();
    STARTUPINFOW startup{};
    GetStartupInfoW(&startup);
    const std::string show =
        (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? std::to_string(startup.wShowWindow) : "none";
    std::string record =
        "tail=" + utf8(commandTail(line)) + "\ncwd=" + utf8(currentFolder()) + "\nshow=" + show + "\n";
    int count = 0;
    if (wchar_t** arguments = CommandLineToArgvW(line, &count)) {
        for (int i = 1; i < count; ++i) {
            record += "arg=" + utf8(arguments[i]) + "\n";
        }
        LocalFree(arguments);
    }
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            record += "env=" + utf8(entry) + "\n";
        }
        FreeEnvironmentStringsW(block);
    }
    record += "end\n";

    const std::wstring target = modulePath() + L".record";
    const std::wstring aside = target + L".part";
    const HANDLE file = CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr) &&
                    written == record.size();
    CloseHandle(file);
    return ok && MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
