// "plugin:http|...": the page's scoped HTTP fetch, over the program's one HTTP client.
#pragma once

#include "bridge/facility.hpp"
#include "net/fetch_service.hpp"

#include <memory>

namespace launcher::facilities {

class HttpFacility final : public bridge::Facility {
public:
    explicit HttpFacility(std::shared_ptr<net::FetchService> service) : m_service(std::move(service)) {}

    bool offers(std::string_view operation) const override;
    void invoke(std::string_view operation, bridge::Invocation call) override;

private:
    void prepare(const bridge::Invocation& call);

    std::shared_ptr<net::FetchService> m_service;
};

// Reads the page's `clientConfig` argument; the error is an argument-error text.
std::expected<net::ClientConfig, std::string> readClientConfig(const bridge::Payload& payload);

} // namespace launcher::facilities
