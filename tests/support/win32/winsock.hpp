// Winsock, started once for the test program.
#pragma once

#include <stdexcept>
#include <winsock2.h>

namespace launcher::test {

inline void startWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        throw std::runtime_error("Winsock did not start");
    }
}

} // namespace launcher::test
