// `connect` as the launcher runs it, without a window: the registry of $WINEPREFIX and programs
// started through the `wine` on PATH.
//
//   connect_driver IP PORT ROUNDS
//
// Calls `connect` ROUNDS times and exits with 0 when every call succeeded, else prints the error
// and exits with 1.
#include "commands/connect.hpp"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

template <typename Number> bool parseNumber(std::string_view text, Number& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

int main(int argc, char** argv) {
    std::uint16_t port = 0;
    unsigned rounds = 0;
    if (argc != 4 || !parseNumber(argv[2], port) || !parseNumber(argv[3], rounds)) {
        (void)std::fprintf(stderr, "usage: connect_driver IP PORT ROUNDS\n");
        return 2;
    }
    const auto registry = launcher::platform::makeSystemRegistry();
    const auto starter = launcher::platform::makeSystemProcessStarter();
    for (unsigned round = 0; round < rounds; ++round) {
        if (auto done = launcher::commands::connect(argv[1], port, *registry, *starter); !done) {
            (void)std::fprintf(stderr, "round %u: %s\n", round + 1, done.error().c_str());
            return 1;
        }
    }
    return 0;
}
