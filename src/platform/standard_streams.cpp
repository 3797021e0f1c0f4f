#include "platform/standard_streams.hpp"

#include <cstdio>

namespace launcher::platform {
namespace {

OutputCopy& outputCopy() {
    static OutputCopy copy;
    return copy;
}

} // namespace

void setOutputCopy(OutputCopy copy) {
    outputCopy() = std::move(copy);
}

void copyOutputLine(OutputStream stream, std::string_view line) {
    if (const OutputCopy& copy = outputCopy()) {
        copy(stream, line);
    }
}

void writeStandardErrorLine(std::string_view line) {
    copyOutputLine(OutputStream::Error, line);
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
    (void)std::fputc('\n', stderr);
    (void)std::fflush(stderr);
    // Forget a failure so that it does not stick to the stream for whoever writes next.
    std::clearerr(stderr);
}

} // namespace launcher::platform
