#pragma once

#include "net/http_request.hpp"

#include <curl/curl.h>
#include <optional>
#include <string>

namespace launcher::net::detail {

// What every transfer of one client shares; owned by the client, used on its I/O thread only.
struct TransferSettings {
    std::string caFile;
    curl_slist* connectTo = nullptr;
    CURLSH* cookieShare = nullptr; // for the request's cookie jar, if it has one
};

// Calls a transfer's completion handler on the I/O thread, which nothing it throws may end: a
// handler that throws on a success is called again with the error; what it throws then, or on an
// error, is written on standard error.
void callCompletion(TransferId id, const std::function<void(std::expected<void, TransferError>)>& onComplete,
                    std::expected<void, TransferError> outcome);

// One request on the I/O thread: its easy handle, the hops of its redirects, and the calls to its
// handlers. The client adds the handle to its multi handle and reports each hop's end here.
class Transfer {
public:
    Transfer(TransferId id, Request request, Handlers handlers);
    ~Transfer();

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    TransferId id() const { return m_id; }
    CURL* easy() const { return m_easy; }

    // Checks the request and sets up the first hop. An error means nothing was sent.
    std::expected<void, TransferError> prepare(const TransferSettings& settings);

    enum class Next : std::uint8_t { Restart, Finished };
    // A hop has ended (the handle is out of the multi handle). `Restart`: the handle is set up for
    // the next redirect hop and goes back in; `Finished`: outcome() holds the result.
    Next finishHop(CURLcode result);
    const std::expected<void, TransferError>& outcome() const { return m_outcome; }

    void resume();

    // Frees the easy handle (which writes the cookie file), then calls onComplete.
    void complete(std::expected<void, TransferError> outcome);

private:
    static size_t headerCallback(char* data, size_t size, size_t count, void* self);
    static size_t writeCallback(char* data, size_t size, size_t count, void* self);

    size_t onHeaderLine(std::string_view line);
    size_t onBodyPiece(std::span<const std::uint8_t> piece);
    bool onEndOfHead(unsigned status);
    // The URL the hop goes to, or why it is refused.
    std::expected<std::string, TransferError> checkRedirect(std::string target) const;
    void followRedirect(std::string target);
    std::expected<void, TransferError> configureHop();
    std::string networkError(CURLcode result) const;

    TransferId m_id;
    Request m_request;
    Handlers m_handlers;
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};

    std::string m_url;
    std::uint32_t m_hops = 0;
    bool m_inHead = false;
    std::string m_reason;
    unsigned m_status = 0;
    bool m_headDelivered = false;
    bool m_pauseRequested = false;
    std::optional<std::string> m_redirectTarget;
    std::optional<TransferError> m_failure;
    std::expected<void, TransferError> m_outcome;
};

} // namespace launcher::net::detail
