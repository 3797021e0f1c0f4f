// Runs a program with environment variables of the caller's choice, for tests that start a Windows
// program under Wine from Linux: Wine takes TEMP and TMP from the prefix's registry, whatever the
// Linux environment says, but a Windows parent's environment reaches its child as it is.
//
//   with_environment.exe NAME=VALUE... -- PROGRAM [ARGUMENT...]
//
// The child inherits the standard streams; the exit status is the child's (127 when it could not
// be started, 2 on a bad command line).
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The command line from `first` on, each argument quoted by the rules the C runtime splits by.
std::wstring commandLine(int argc, wchar_t** argv, int first) {
    std::wstring line;
    for (int i = first; i < argc; ++i) {
        const std::wstring_view argument(argv[i]);
        line += i == first ? L"" : L" ";
        if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos) {
            line += argument;
            continue;
        }
        line += L'"';
        std::size_t slashes = 0;
        for (const wchar_t c : argument) {
            if (c == L'\\') {
                ++slashes;
                continue;
            }
            line.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
            slashes = 0;
            line += c;
        }
        line.append(slashes * 2, L'\\');
        line += L'"';
    }
    return line;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    int i = 1;
    for (; i < argc && std::wstring_view(argv[i]) != L"--"; ++i) {
        std::wstring setting(argv[i]);
        const auto equals = setting.find(L'=');
        if (equals == std::wstring::npos || equals == 0) {
            std::fputs("with_environment: expected NAME=VALUE\n", stderr);
            return 2;
        }
        setting[equals] = L'\0';
        SetEnvironmentVariableW(setting.c_str(), setting.c_str() + equals + 1);
    }
    if (i + 1 >= argc) {
        std::fputs("with_environment: NAME=VALUE... -- PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    std::wstring line = commandLine(argc, argv, i + 1);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // Named explicitly: a program of the GUI subsystem gets no standard streams otherwise.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "with_environment: could not start the program (error %lu)\n", GetLastError());
        return 127;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
