#pragma once

#include "net/http_request.hpp"
#include "net/test_hooks.hpp"

#include <memory>

namespace launcher::net {

// An HTTP(S) client on libcurl: one I/O thread drives a curl multi handle that carries every
// transfer, so a waiting transfer occupies no thread and a server that never answers holds up
// nothing but its own transfer. The thread sleeps in curl_multi_poll while idle and is woken by
// calls from other threads.
//
// Test builds take an extra CA file and connect-to mapping from the environment when the client is
// made (see test_hooks.hpp).
class HttpClient {
public:
    // Starts the I/O thread, which sets libcurl up once the first transfer or warm-up is asked for,
    // and runs it after that. Should the set-up fail, every transfer completes with
    // TransferErrorKind::Network ("the HTTP client could not be set up").
    HttpClient();
    // The same, with the CA file and connect-to entries given whatever the build: for the makers'
    // feed check, which serves an output folder to itself on loopback with a certificate of its own.
    explicit HttpClient(TestHooks routing);
    // Stops the I/O thread (see stop()).
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Thread-safe. Draws the id of a transfer that start(id, ...) will start, so that its handlers
    // and other threads can name it before it starts. A reserved id that is cancelled before its
    // start completes as cancelled when started. Every reserved id must be started.
    TransferId reserve();

    // Thread-safe. Queues the transfer with a reserved id and returns at once. After stop(), or when
    // the id was cancelled before, the transfer's onComplete is called at once on the calling thread
    // with TransferErrorKind::Stopped or cancelled.
    void start(TransferId id, Request request, Handlers handlers);

    // reserve() and start() in one step.
    TransferId start(Request request, Handlers handlers);

    // Thread-safe. Sets up `connections` connections to `origin` ("https://host", as URLs name it)
    // ahead of the transfers that will need them, each with a HEAD request for the origin's root
    // whose answer is dropped (an idle connection is reusable only once a request has ended on it).
    // A transfer to the origin started while these run waits for one of them to end and takes its
    // connection: the handshake is then paid before the transfer is asked for, not after.
    void warmUp(std::string origin, std::size_t connections);

    // Thread-safe. Lets a transfer paused by its onBody receive again; no effect otherwise.
    void resume(TransferId id);

    // Thread-safe. Aborts a transfer; its onComplete gets TransferErrorKind::Cancelled. No effect
    // on a transfer that has completed.
    void cancel(TransferId id);

    // Ends every transfer still running (onComplete with TransferErrorKind::Stopped) and joins the
    // I/O thread. Not to be called from a handler.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace launcher::net
