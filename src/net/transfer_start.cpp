// How a transfer starts: at once, or, when its origin is being warmed up, behind that warm-up, so
// that it takes the connection the warm-up made instead of making its own.
#include "encoding/utf8.hpp"
#include "net/http_client_impl.hpp"
#include "platform/files.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

namespace launcher::net {
namespace {

// A warm-up that hangs must not hold up the transfers waiting for it for long.
constexpr std::chrono::seconds warmUpTimeout{10};

// "https://host:port" of an absolute URL; empty if it has none.
std::string_view originOf(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return {};
    }
    return url.substr(0, url.find_first_of("/?#", scheme + 3));
}

// A store of cookies shared by the transfers that use it. Only the I/O thread touches it, so it
// needs no lock functions.
CURLSH* newCookieShare() {
    CURLSH* share = curl_share_init();
    if (share != nullptr) {
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    return share;
}

} // namespace

void HttpClient::Impl::begin(StartCommand& command) {
    const std::string_view origin = originOf(command.request.url);
    if (!origin.empty() && warming(origin)) {
        waiting.push_back(std::move(command));
        return;
    }
    add(command);
}

void HttpClient::Impl::warmUp(const WarmUpCommand& command) {
    for (std::size_t made = 0; made < command.connections; ++made) {
        TransferId id = 0;
        {
            const std::lock_guard lock(mutex);
            id = nextId++;
        }
        StartCommand start{id, {}, {}};
        start.request.method = "HEAD";
        start.request.url = command.origin + "/";
        start.request.maxRedirects = 0;
        start.request.timeout = warmUpTimeout;
        warmUps.emplace(id, command.origin);
        add(start);
    }
}

bool HttpClient::Impl::warming(std::string_view origin) const {
    return std::ranges::any_of(warmUps, [&](const auto& warmUp) { return warmUp.second == origin; });
}

// One waiting transfer per ended warm-up takes its connection; when the origin has no warm-up
// left, the rest start as they would have.
void HttpClient::Impl::releaseWaiting(TransferId endedWarmUp) {
    const auto ended = warmUps.find(endedWarmUp);
    if (ended == warmUps.end()) {
        return;
    }
    const std::string origin = std::move(ended->second);
    warmUps.erase(ended);
    const bool warmUpLeft = warming(origin);
    std::vector<StartCommand> released;
    for (auto next = waiting.begin(); next != waiting.end();) {
        if (originOf(next->request.url) == origin && (!warmUpLeft || released.empty())) {
            released.push_back(std::move(*next));
            next = waiting.erase(next);
        } else {
            ++next;
        }
    }
    for (StartCommand& command : released) {
        add(command);
    }
}

void HttpClient::Impl::add(StartCommand& command) {
    detail::TransferSettings settings{hooks.caFile, connectTo, nullptr};
    if (!std::holds_alternative<std::monostate>(command.request.cookies)) {
        settings.cookieShare = cookieShare(command.request.cookies);
    }
    auto transfer = std::make_unique<detail::Transfer>(command.id, std::move(command.request),
                                                       std::move(command.handlers));
    detail::Transfer& added = *transfers.emplace(command.id, std::move(transfer)).first->second;
    if (auto prepared = added.prepare(settings); !prepared) {
        finish(command.id, std::unexpected(std::move(prepared.error())));
        return;
    }
    if (curl_multi_add_handle(multi, added.easy()) != CURLM_OK) {
        finish(command.id,
               std::unexpected(TransferError{TransferErrorKind::Network, "could not start the transfer"}));
    }
}

CURLSH* HttpClient::Impl::cookieShare(const CookieJar& jar) {
    const auto* file = std::get_if<std::filesystem::path>(&jar);
    if (file == nullptr) {
        if (memoryCookies == nullptr) {
            memoryCookies = newCookieShare();
        }
        return memoryCookies;
    }
    if (const auto found = cookieShares.find(*file); found != cookieShares.end()) {
        return found->second;
    }
    CURLSH* share = newCookieShare();
    if (share == nullptr) {
        return nullptr;
    }
    // Cookies are credentials: a new file is made readable by its owner only. libcurl keeps the mode
    // of an existing file when it rewrites it.
    platform::createPrivateFile(*file);
    // Load the file once; from then on the shared store is the truth and every transfer writes it.
    // libcurl takes file names as UTF-8 on every system (it is built for Unicode on Windows).
    if (CURL* loader = curl_easy_init()) {
        curl_easy_setopt(loader, CURLOPT_SHARE, share);
        curl_easy_setopt(loader, CURLOPT_COOKIEFILE, encoding::pathToUtf8(*file).c_str());
        curl_easy_setopt(loader, CURLOPT_COOKIELIST, "RELOAD");
        curl_easy_cleanup(loader);
    }
    cookieShares.emplace(*file, share);
    return share;
}

} // namespace launcher::net
