#include "platform/standard_streams.hpp"

#include <string>
#include <windows.h>

namespace launcher::platform {

// A windowed program has no standard streams to guard: writes to them fail harmlessly.
void ensureStandardStreams() {}

bool writeStandardOutputLine(std::string_view line) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        return false; // a windowed program started without one
    }
    // The line ending the C library's text streams write.
    std::string bytes(line);
    bytes += "\r\n";
    std::string_view left = bytes;
    while (!left.empty()) {
        DWORD written = 0;
        if (!WriteFile(output, left.data(), static_cast<DWORD>(left.size()), &written, nullptr) ||
            written == 0) {
            return false;
        }
        left.remove_prefix(written);
    }
    return true;
}

} // namespace launcher::platform
