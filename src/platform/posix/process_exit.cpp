/*
 * Flushes the C output streams, then ends the process without running destructors or exit
 * handlers.
 */
#include "platform/process_exit.hpp"

#include <cstdio>
#include <unistd.h>

namespace launcher::platform {

void exitProcess(int status) {
    (void)std::fflush(nullptr);
    ::_exit(status);
}

} // namespace launcher::platform
