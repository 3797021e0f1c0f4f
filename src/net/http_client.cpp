/*
 * Runs libcurl's multi interface on one thread of its own and feeds it through a queue of
 * commands. The public methods only mark state or post a command under the mutex; the thread takes
 * the queue in batches, applies it, lets libcurl work, completes finished transfers and sleeps
 * until woken. Completions are called without the mutex held, so a handler may start or cancel
 * transfers. When the thread ends, transfers still queued, parked or running are failed, so that
 * their callers get an answer.
 */
#include "net/http_client.hpp"

#include "net/curl_global.hpp"
#include "net/http_client_impl.hpp"
#include "platform/standard_streams.hpp"
#include "runtime/threads.hpp"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

namespace launcher::net {
namespace {

// Nothing to wait for but a wake-up: sleep as long as curl_multi_poll allows.
constexpr int idleWaitMs = INT_MAX;

TransferError setUpError() {
    return {TransferErrorKind::Network, "the HTTP client could not be set up"};
}

TransferError cancelledError() {
    return {TransferErrorKind::Cancelled, "request cancelled"};
}

} // namespace

// libcurl is set up on the I/O thread when the first command comes, not by the client's maker: on
// Windows that loads Winsock and the system's security packages (under Wine a library load holds up
// every other thread's), so the program decides when it starts by when it first asks for something.
HttpClient::Impl::Impl(TestHooks routing) : hooks(std::move(routing)) {
    thread = std::thread([this] {
        runtime::nameCurrentThread("http-io");
        try {
            // A thread that never reaches run() must still answer the queued starts; run() does
            // the same for itself when it ends.
            if (!awaitFirstCommand()) {
                refuseAll(stoppedError());
            } else if (setUp()) {
                run();
            } else {
                refuseAll(setUpError());
            }
        } catch (const std::exception& error) {
            platform::writeStandardErrorLine(std::string("HTTP client thread failed: ") + error.what());
            std::abort();
        }
    });
}

// The thread has to be joined before this, which stop() does, because it uses the same handles
// without a lock.
HttpClient::Impl::~Impl() {
    for (auto& [file, share] : cookieShares) {
        curl_share_cleanup(share);
    }
    if (memoryCookies != nullptr) {
        curl_share_cleanup(memoryCookies);
    }
    if (multi != nullptr) {
        curl_multi_cleanup(multi);
    }
    curl_slist_free_all(connectTo);
}

// False when the client stopped first.
bool HttpClient::Impl::awaitFirstCommand() {
    std::unique_lock lock(mutex);
    // The condition is tested before sleeping, so a command or stop that came before the thread
    // got here is not missed. If both came, stopping wins and the command is refused.
    commandCame.wait(lock, [this] { return stopping || !commands.empty(); });
    return !stopping;
}

bool HttpClient::Impl::setUp() {
    CURLM* made = initialiseCurl() ? curl_multi_init() : nullptr;
    if (made != nullptr) {
        for (const std::string& entry : hooks.connectTo) {
            connectTo = curl_slist_append(connectTo, entry.c_str());
        }
    }
    // post() and stop() read `multi` under this lock to choose between waking libcurl and the
    // condition variable. Commands posted during the set-up stay queued for the first pass of
    // run().
    const std::lock_guard lock(mutex);
    multi = made;
    return made != nullptr;
}

// When the thread will run nothing more (it stopped, or libcurl could not be set up), every
// transfer fails at once, those queued and those to come, rather than waiting for it.
void HttpClient::Impl::refuseAll(TransferError reason) {
    std::vector<Command> queued;
    {
        const std::lock_guard lock(mutex);
        // Closing the queue and emptying it are one step under the lock: a start is either in
        // `queued` and answered below, or it comes later and post() refuses it.
        acceptsCommands = false;
        refusal = reason;
        queued.swap(commands);
    }
    for (Command& command : queued) {
        // Only starts have someone waiting for an answer; the other commands are dropped.
        if (auto* start = std::get_if<StartCommand>(&command)) {
            detail::callCompletion(start->id, start->handlers.onComplete, std::unexpected(reason));
        }
    }
}

void HttpClient::Impl::post(Command command) {
    TransferError refused = stoppedError();
    {
        const std::lock_guard lock(mutex);
        if (acceptsCommands) {
            commands.push_back(std::move(command));
            if (multi != nullptr) {
                curl_multi_wakeup(multi);
            } else {
                commandCame.notify_one();
            }
            return;
        }
        refused = refusal;
    }
    // A refused start is answered on the caller's thread, before start() returns.
    if (auto* start = std::get_if<StartCommand>(&command); start != nullptr && start->handlers.onComplete) {
        start->handlers.onComplete(std::unexpected(std::move(refused)));
    }
}

void HttpClient::Impl::run() {
    for (;;) {
        std::vector<Command> batch;
        {
            const std::lock_guard lock(mutex);
            if (stopping) {
                break;
            }
            // Swapped out so that the commands are applied without the lock; a handler that posts
            // another command would otherwise block on the mutex its own thread holds.
            batch.swap(commands);
        }
        for (Command& command : batch) {
            apply(command);
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        collectFinished();
        // A wake-up sent before this call is remembered and makes it return at once, so a command
        // posted while libcurl was working is not slept through. libcurl's own timers also cut the
        // wait short, which gets a handle re-added for a redirect going.
        curl_multi_poll(multi, nullptr, 0, idleWaitMs, nullptr);
    }

    // The queue is closed first so that nothing new arrives, then the parked starts are emptied
    // out, so that releaseWaiting(), called from finish(), meets an empty list.
    refuseAll(stoppedError());
    for (StartCommand& start : std::exchange(waiting, {})) {
        detail::callCompletion(start.id, start.handlers.onComplete, std::unexpected(stoppedError()));
    }
    while (!transfers.empty()) {
        // The id is copied because finish() erases the entry, which is also what ends the loop.
        const TransferId id = transfers.begin()->first;
        curl_multi_remove_handle(multi, transfers.begin()->second->easy());
        finish(id, std::unexpected(stoppedError()));
    }
}

void HttpClient::Impl::apply(Command& command) {
    if (auto* start = std::get_if<StartCommand>(&command)) {
        begin(*start);
    } else if (const auto* resume = std::get_if<ResumeCommand>(&command)) {
        // The transfer may have ended while the command was queued, so an unknown id is ignored
        // here and for a cancel.
        if (const auto found = transfers.find(resume->id); found != transfers.end()) {
            found->second->resume();
        }
    } else if (const auto* cancel = std::get_if<CancelCommand>(&command)) {
        if (const auto found = transfers.find(cancel->id); found != transfers.end()) {
            curl_multi_remove_handle(multi, found->second->easy());
            finish(cancel->id, std::unexpected(cancelledError()));
        } else if (const auto parked = std::ranges::find(waiting, cancel->id, &StartCommand::id);
                   parked != waiting.end()) {
            // Moved out and erased before the callback, so that the list no longer holds a start
            // that has been answered.
            StartCommand cancelled = std::move(*parked);
            waiting.erase(parked);
            detail::callCompletion(cancelled.id, cancelled.handlers.onComplete,
                                   std::unexpected(cancelledError()));
        }
    } else if (const auto* warm = std::get_if<WarmUpCommand>(&command)) {
        warmUp(*warm);
    }
}

void HttpClient::Impl::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // The handle and the result are copied out now, because the message does not survive the
        // removal below.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        detail::Transfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        curl_multi_remove_handle(multi, easy); // `message` is gone from here on
        // A redirect reuses the same easy handle, and the transfer keeps its id and its place in
        // the map, so callers see one transfer however many hops it takes.
        if (transfer->finishHop(result) == detail::Transfer::Next::Restart) {
            if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
                finish(transfer->id(), std::unexpected(TransferError{TransferErrorKind::Network,
                                                                     "could not follow the redirect"}));
            }
            continue;
        }
        finish(transfer->id(), transfer->outcome());
    }
}

// The easy handle must already be out of the multi handle, as the transfer is destroyed when this
// returns. The entry is erased before complete(), so the id is already unknown when the callback
// runs.
void HttpClient::Impl::finish(TransferId id, std::expected<void, TransferError> outcome) {
    const auto found = transfers.find(id);
    if (found == transfers.end()) {
        return;
    }
    std::unique_ptr<detail::Transfer> transfer = std::move(found->second);
    transfers.erase(found);
    transfer->complete(std::move(outcome));
    releaseWaiting(id);
}

HttpClient::HttpClient() : HttpClient(readTestHooks()) {}

HttpClient::HttpClient(TestHooks routing) : m_impl(std::make_unique<Impl>(std::move(routing))) {}

HttpClient::~HttpClient() {
    stop();
}

TransferId HttpClient::reserve() {
    const std::lock_guard lock(m_impl->mutex);
    const TransferId id = m_impl->nextId++;
    // The flag turns true when cancel() comes before start().
    m_impl->reserved.emplace(id, false);
    return id;
}

void HttpClient::start(TransferId id, Request request, Handlers handlers) {
    bool cancelled = false;
    {
        const std::lock_guard lock(m_impl->mutex);
        if (const auto found = m_impl->reserved.find(id); found != m_impl->reserved.end()) {
            cancelled = found->second;
            m_impl->reserved.erase(found);
        }
    }
    // The cancellation came while the id was only reserved, so the request is never queued and the
    // completion runs on the calling thread.
    if (cancelled) {
        if (handlers.onComplete) {
            handlers.onComplete(std::unexpected(cancelledError()));
        }
        return;
    }
    m_impl->post(StartCommand{id, std::move(request), std::move(handlers)});
}

TransferId HttpClient::start(Request request, Handlers handlers) {
    const TransferId id = reserve();
    start(id, std::move(request), std::move(handlers));
    return id;
}

void HttpClient::warmUp(std::string origin, std::size_t connections) {
    m_impl->post(WarmUpCommand{std::move(origin), connections});
}

void HttpClient::resume(TransferId id) {
    m_impl->post(ResumeCommand{id});
}

void HttpClient::cancel(TransferId id) {
    {
        const std::lock_guard lock(m_impl->mutex);
        // The I/O thread does not know a reserved id yet and would ignore a command for it, so the
        // wish is noted for start() to find.
        if (const auto found = m_impl->reserved.find(id); found != m_impl->reserved.end()) {
            found->second = true;
            return;
        }
    }
    m_impl->post(CancelCommand{id});
}

void HttpClient::stop() {
    {
        const std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
        if (m_impl->multi != nullptr) {
            curl_multi_wakeup(m_impl->multi);
        } else {
            m_impl->commandCame.notify_one();
        }
    }
    // The test lets the destructor call this again after an explicit stop(). A handler on the I/O
    // thread must not call it, since a thread cannot join itself.
    if (m_impl->thread.joinable()) {
        m_impl->thread.join();
    }
}

} // namespace launcher::net
