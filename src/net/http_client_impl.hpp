// The HTTP client's inside, shared by the files that make it up: http_client.cpp, the I/O thread
// and its commands; transfer_start.cpp, how a transfer starts (at once, or behind a warm-up of its
// origin). Only those two include it.
#pragma once

#include "net/http_client.hpp"
#include "net/test_hooks.hpp"
#include "net/transfer.hpp"

#include <condition_variable>
#include <cstddef>
#include <curl/curl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace launcher::net {

struct StartCommand {
    TransferId id;
    Request request;
    Handlers handlers;
};
struct ResumeCommand {
    TransferId id;
};
struct CancelCommand {
    TransferId id;
};
struct WarmUpCommand {
    std::string origin;
    std::size_t connections;
};
using Command = std::variant<StartCommand, ResumeCommand, CancelCommand, WarmUpCommand>;

inline TransferError stoppedError() {
    return {TransferErrorKind::Stopped, "the HTTP client has stopped"};
}

struct HttpClient::Impl {
    explicit Impl(TestHooks routing);
    ~Impl();

    bool awaitFirstCommand();
    bool setUp();
    void run();
    void refuseAll(TransferError reason);
    void apply(Command& command);
    void begin(StartCommand& command);
    void add(StartCommand& command);
    void warmUp(const WarmUpCommand& command);
    void releaseWaiting(TransferId endedWarmUp);
    bool warming(std::string_view origin) const;
    void collectFinished();
    void finish(TransferId id, std::expected<void, TransferError> outcome);
    CURLSH* cookieShare(const CookieJar& jar);
    void post(Command command);

    // Fixed after construction.
    TestHooks hooks;

    // I/O thread only.
    curl_slist* connectTo = nullptr;
    std::unordered_map<TransferId, std::unique_ptr<detail::Transfer>> transfers;
    std::map<std::filesystem::path, CURLSH*> cookieShares;
    CURLSH* memoryCookies = nullptr;
    // Running warm-ups by id, with their origins, and the transfers waiting for them in order.
    std::unordered_map<TransferId, std::string> warmUps;
    std::vector<StartCommand> waiting;

    std::mutex mutex; // guards the members below
    // Made by the I/O thread, and fixed from then on: the thread alone uses it without the lock.
    CURLM* multi = nullptr;
    std::vector<Command> commands;
    // Reserved ids not yet started, and whether a cancel came for them.
    std::unordered_map<TransferId, bool> reserved;
    TransferId nextId = 1;
    bool stopping = false;
    bool acceptsCommands = true;
    TransferError refusal = stoppedError(); // what a transfer gets once commands are not accepted
    std::condition_variable commandCame;    // before `multi` is made, which wakes the thread later

    std::thread thread;
};

} // namespace launcher::net
