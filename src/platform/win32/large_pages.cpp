#include "platform/large_pages.hpp"

namespace launcher::platform {

// Large pages on Windows need a privilege users do not hold; the ordinary pages serve.
void preferLargePages(void* /*start*/, std::size_t /*size*/) {}

} // namespace launcher::platform
