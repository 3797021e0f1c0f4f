// Holds files open as a running program holds its own: read access, shared for reading and
// deletion but not for writing, so that nobody may open them for writing until it lets go.
//
//   file_holder.exe RELEASE_FILE PATH...
//
// Prints "held" once every PATH is open, lets go when RELEASE_FILE exists, prints "released" and
// ends with status 0. A PATH that cannot be opened ends it with status 1 before anything is held.
#include <cstdio>
#include <vector>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: file_holder.exe RELEASE_FILE PATH...\n", stderr);
        return 2;
    }
    std::vector<HANDLE> held;
    for (int i = 2; i < argc; ++i) {
        const HANDLE file = CreateFileW(argv[i], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "cannot open %ls: error %lu\n", argv[i], GetLastError());
            return 1;
        }
        held.push_back(file);
    }
    std::puts("held");
    std::fflush(stdout);
    while (GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES) {
        Sleep(20);
    }
    for (const HANDLE file : held) {
        CloseHandle(file);
    }
    std::puts("released");
    std::fflush(stdout);
    return 0;
}
