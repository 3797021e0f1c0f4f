// Names the calling thread, so that process monitors and profilers tell the program's threads apart.
#pragma once

namespace launcher::runtime {

// At most 15 bytes are kept on Linux.
void nameCurrentThread(const char* name);

} // namespace launcher::runtime
