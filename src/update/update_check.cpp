#include "update/update_check.hpp"

#include "update/feed_url.hpp"
#include "update/release_search.hpp"
#include "update/transfer_rules.hpp"
#include "update/updater_request.hpp"

#include <memory>
#include <string>

namespace launcher::update {

namespace {

bool isSuccess(unsigned status) {
    return status >= 200 && status <= 299;
}

// One check from its first request to its answer. Owned by the handlers of the request in flight,
// which run one at a time, so its members need no lock.
class Check : public std::enable_shared_from_this<Check> {
public:
    Check(net::HttpClient& http, SelfUpdater updater, CheckDone done)
        : m_http(http), m_updater(std::move(updater)), m_done(std::move(done)) {}

    void askNext();

private:
    struct Attempt {
        std::string url;
        net::TransferId transfer = 0;
        // Empty until a response head arrives, which is how onComplete() tells a failed connection
        // from an answered request.
        std::optional<unsigned> status;
        std::string body;
        std::optional<UpdaterError> failure; // ends the check whatever the transfer's outcome
    };

    void onHead(Attempt& attempt, const net::ResponseHead& head);
    net::BodyFlow onBody(Attempt& attempt, std::span<const std::uint8_t> piece);
    void onComplete(Attempt& attempt, std::expected<void, net::TransferError> outcome);
    void finish();
    void fail(UpdaterError error);

    net::HttpClient& m_http;
    SelfUpdater m_updater;
    CheckDone m_done;
    ReleaseSearch m_search;
    std::size_t m_next = 0;
};

void Check::askNext() {
    // Also reached at once when the endpoint list is empty; the search then gives its result
    // without having seen a response.
    if (m_next >= m_updater.settings.endpoints.size()) {
        finish();
        return;
    }
    // The index moves on before the request is made, so the askNext() called from onComplete()
    // takes the following endpoint. An address that cannot be built ends the check instead of
    // passing to that one.
    auto address = buildFeedAddress(m_updater.settings.endpoints[m_next++], m_updater.feedValues());
    if (!address) {
        fail(std::move(address.error()));
        return;
    }
    auto request = updaterRequest(*address, {m_updater.headers, manifestMediaType, m_updater.settings,
                                             m_updater.timeout, m_updater.proxy, m_updater.noProxy});
    if (!request) {
        fail(std::move(request.error()));
        return;
    }
    auto attempt = std::make_shared<Attempt>();
    attempt->url = *address;
    // Reserved before the start so that onHead() and onBody() have an id to cancel even if they
    // run before start() returns.
    attempt->transfer = m_http.reserve();
    // The handlers' copies keep this object and the attempt alive, since checkForUpdate() drops
    // its own pointer as soon as askNext() returns. shared_from_this() needs the object to be held
    // by a shared_ptr, as it is there.
    auto self = shared_from_this();
    m_http.start(
        attempt->transfer, std::move(*request),
        {[self, attempt](const net::ResponseHead& head) { self->onHead(*attempt, head); },
         [self, attempt](std::span<const std::uint8_t> piece) { return self->onBody(*attempt, piece); },
         [self, attempt](std::expected<void, net::TransferError> outcome) {
             self->onComplete(*attempt, std::move(outcome));
         }});
}

void Check::onHead(Attempt& attempt, const net::ResponseHead& head) {
    attempt.status = head.status;
    // Only the body of a success is read; the next endpoint need not wait for any other.
    if (!isSuccess(head.status)) {
        m_http.cancel(attempt.transfer);
    }
}

net::BodyFlow Check::onBody(Attempt& attempt, std::span<const std::uint8_t> piece) {
    // Keeps pieces that still arrive after a cancel out of the body.
    if (attempt.failure || !attempt.status || !isSuccess(*attempt.status)) {
        return net::BodyFlow::Pause;
    }
    if (auto tooLarge = manifestGrowthError(attempt.body.size(), piece.size())) {
        // Stored before the cancel so that onComplete() reports the size error and not the
        // cancellation that follows from it.
        attempt.failure = std::move(tooLarge);
        m_http.cancel(attempt.transfer);
        return net::BodyFlow::Pause;
    }
    attempt.body.append(piece.begin(), piece.end());
    return net::BodyFlow::Proceed;
}

void Check::onComplete(Attempt& attempt, std::expected<void, net::TransferError> outcome) {
    if (attempt.failure) {
        fail(std::move(*attempt.failure));
        return;
    }
    SearchStep step = SearchStep::NextEndpoint;
    if (!attempt.status) {
        step = m_search.transportFailed(
            transferError(attempt.url, outcome ? "the server sent no response" : outcome.error().message));
    } else if (isSuccess(*attempt.status) && !outcome) {
        // The body broke off: what arrived cannot be read as a manifest.
        fail({UpdaterErrorKind::Http, "error decoding response body: " + outcome.error().message});
        return;
    } else {
        // Gets a complete success body, or any other status whatever the transfer's outcome:
        // onHead() cancelled that one, so its outcome says nothing about the endpoint and its body
        // is empty.
        step = m_search.responded(static_cast<int>(*attempt.status), attempt.body);
    }
    if (step == SearchStep::Stop) {
        finish();
    } else {
        askNext();
    }
}

void Check::finish() {
    // Uses up the search, so no further endpoint may be asked after this.
    auto found = std::move(m_search).finish();
    if (!found) {
        fail(std::move(found.error()));
        return;
    }
    std::optional<Release>& release = *found;
    if (!release) {
        m_done(std::nullopt);
        return;
    }
    m_done(evaluateRelease(m_updater, release.value().manifest, std::move(release.value().rawJson)));
}

void Check::fail(UpdaterError error) {
    m_done(std::unexpected(std::move(error)));
}

} // namespace

void checkForUpdate(net::HttpClient& http, SelfUpdater updater, CheckDone done) {
    std::make_shared<Check>(http, std::move(updater), std::move(done))->askNext();
}

} // namespace launcher::update
