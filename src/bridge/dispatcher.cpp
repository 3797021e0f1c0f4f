/*
 * Takes one page call from the access check to its answer. dispatch obtains the grants for the
 * call, then route picks a command or a facility by the shape of the name, and both report failure
 * through the same responder. Dispatching only looks facilities up, so a facility has to be
 * registered before the first call meant for it.
 */
#include "bridge/dispatcher.hpp"

#include <exception>

namespace launcher::bridge {

std::string notFoundText(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

Dispatcher::Dispatcher(const PermissionSet& permissions, std::vector<std::string> assetOrigins,
                       CommandTable commands)
    : m_permissions(permissions), m_assetOrigins(std::move(assetOrigins)), m_commands(std::move(commands)) {}

bool Dispatcher::registerFacility(std::string name, std::shared_ptr<Facility> facility) {
    // When the name is taken, the facility registered first stays in place.
    return facility != nullptr && m_facilities.emplace(std::move(name), std::move(facility)).second;
}

void Dispatcher::dispatch(Call call, const Responder& responder) const {
    // The bridge is an edge: nothing a command throws may stop the host or leave the page waiting.
    try {
        auto grants = checkAccess(call.name, call.origin.windowLabel, call.origin.webviewLabel,
                                  call.origin.pageUrl, m_permissions, m_assetOrigins);
        if (!grants) {
            responder.reject(grants.error());
            return;
        }
        route(std::move(call), std::move(*grants), responder);
    } catch (const std::exception& error) {
        // The responder's shared state drops later answers, so if a command answered and then
        // threw, the page keeps the first answer.
        responder.reject(error.what());
    } catch (...) {
        responder.reject("the command failed");
    }
}

void Dispatcher::route(Call call, std::vector<Grant> grants, const Responder& responder) const {
    // The views target, facilityName and operation below point into this local string. It lives
    // until invoke returns, so a facility that finishes later needs its own copy of the operation.
    const std::string name = call.name;
    if (!name.starts_with(facilityPrefix)) {
        const Command* command = m_commands.find(name);
        if (command == nullptr) {
            responder.reject(notFoundText(name));
            return;
        }
        (*command)(call.payload, responder);
        return;
    }
    const std::string_view target = std::string_view(name).substr(facilityPrefix.size());
    // For "plugin:http|fetch" the target is "http|fetch" and bar is 4, giving facility "http" and
    // operation "fetch". Only the first bar splits, so a further one stays part of the operation.
    const std::size_t bar = target.find('|');
    if (bar == std::string_view::npos) {
        responder.reject(notFoundText(name));
        return;
    }
    const std::string_view facilityName = target.substr(0, bar);
    const std::string_view operation = target.substr(bar + 1);
    const auto facility = m_facilities.find(facilityName);
    // An unknown facility and an unknown operation get the same text, so the page cannot tell
    // which part was wrong.
    if (facility == m_facilities.end() || !facility->second->offers(operation)) {
        responder.reject(notFoundText(name));
        return;
    }
    // Has to run before grants is moved into the invocation.
    CallScopes scopes = gatherScopes(m_permissions, facilityName, grants);
    facility->second->invoke(operation, Invocation{
                                            .name = name,
                                            .payload = std::move(call.payload),
                                            .origin = std::move(call.origin),
                                            .grants = std::move(grants),
                                            .scopes = std::move(scopes),
                                            .responder = responder,
                                        });
}

} // namespace launcher::bridge
