#include "runtime/thread_name.hpp"

#include <pthread.h>

namespace launcher::runtime {

void nameCurrentThread(const char* name) {
    (void)pthread_setname_np(pthread_self(), name); // a name too long is refused, which does no harm
}

} // namespace launcher::runtime
