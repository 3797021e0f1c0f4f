// The system DLLs the launcher imports beyond the minimal host's, one function of each taken by
// address so that the loader maps them at start as it does for the launcher: a build of the minimal
// host with this file shows what those imports cost before the first line of the program runs.

// clang-format off: winsock2.h comes before windows.h, as it asks, and windows.h before the rest.
#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>
#include <shlobj.h>
#include <wincrypt.h>
#include <winhttp.h>
// clang-format on

namespace bench {

extern void* const launcherImports[];
void* const launcherImports[] = {reinterpret_cast<void*>(&RegOpenKeyExW),
                                 reinterpret_cast<void*>(&BCryptGenRandom),
                                 reinterpret_cast<void*>(&CertOpenStore),
                                 reinterpret_cast<void*>(&CreateSolidBrush),
                                 reinterpret_cast<void*>(&SHGetKnownFolderPath),
                                 reinterpret_cast<void*>(&WinHttpOpen),
                                 reinterpret_cast<void*>(&WSAStartup)};

} // namespace bench
