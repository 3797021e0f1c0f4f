#include "platform/executable.hpp"

#include "platform/win32/wide_text.hpp"

#include <vector>
#include <windows.h>

namespace launcher::platform {

std::expected<std::filesystem::path, std::string> executablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::unexpected("GetModuleFileNameW failed with error " + std::to_string(GetLastError()));
        }
        if (length < buffer.size()) {
            return std::filesystem::path(std::wstring(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A windowed program has no standard streams to guard: writes to them fail harmlessly.
void ensureStandardStreams() {}

} // namespace launcher::platform
