#include "update/task_output.hpp"

namespace launcher::update {

void writeLine(std::FILE* stream, std::string_view line) {
    if (stream == nullptr) {
        return;
    }
    (void)std::fwrite(line.data(), 1, line.size(), stream);
    (void)std::fputc('\n', stream);
    (void)std::fflush(stream);
    // Forget a failure so that it does not stick to the stream for whoever writes next.
    std::clearerr(stream);
}

} // namespace launcher::update
