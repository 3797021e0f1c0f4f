#include "platform/process_exit.hpp"

#include <cstdio>
#include <unistd.h>

namespace launcher::platform {

void exitProcess(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace launcher::platform
