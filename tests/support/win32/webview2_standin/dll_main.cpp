// The stand-in's life: it reads the test's settings when it loads and takes down its windows when the
// host unloads it.
#include "support/win32/webview2_standin/stand_in.hpp"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    using launcher::test::standin::StandIn;
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        StandIn::load(module);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // At process exit (reserved set) the windows go with the process.
        StandIn::unload();
    }
    return TRUE;
}
