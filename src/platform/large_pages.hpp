// Memory that is about to be filled in full, hundreds of MiB at a time (a downloaded package).
#pragma once

#include <cstddef>

namespace launcher::platform {

// Asks the system to back the range with large pages where it can. Faulting such a buffer in one
// 4 KiB page at a time costs more CPU than hashing it; with 2 MiB pages the faults all but vanish.
// Only a hint: nothing changes where the system cannot or will not.
void preferLargePages(void* start, std::size_t size);

} // namespace launcher::platform
