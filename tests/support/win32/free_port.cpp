/*
 * Lets the system pick a TCP port for a test: it binds a socket to loopback port zero, reads back
 * the port it was given and closes the socket, so that the caller can bind the port itself.
 */
#include "support/free_port.hpp"

#include "support/win32/winsock.hpp"

namespace launcher::test {

std::uint16_t unusedLoopbackPort() {
    startWinsock();
    const SOCKET handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    const bool bound = handle != INVALID_SOCKET &&
                       bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    closesocket(handle);
    if (!bound) {
        throw std::runtime_error("no free loopback port");
    }
    return ntohs(address.sin_port);
}

} // namespace launcher::test
