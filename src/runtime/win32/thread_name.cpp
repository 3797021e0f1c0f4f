#include "runtime/thread_name.hpp"

namespace launcher::runtime {

// The Windows build runs no named threads of its own yet.
void nameCurrentThread(const char* /*name*/) {}

} // namespace launcher::runtime
