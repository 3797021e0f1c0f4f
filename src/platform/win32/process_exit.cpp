/*
 * Flushes every C output stream, then ends the process through ExitProcess.
 */
#include "platform/process_exit.hpp"

#include <cstdio>
#include <windows.h>

namespace launcher::platform {

void exitProcess(int status) {
    (void)std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(status));
}

} // namespace launcher::platform
