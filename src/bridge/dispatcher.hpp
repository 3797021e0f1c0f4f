// Dispatch of one page call: admission, routing to a facility or the command table, answer.
#pragma once

#include "bridge/command_table.hpp"
#include "bridge/facility.hpp"
#include "config/permission_set.hpp"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace launcher::bridge {

struct Call {
    std::string name;
    Payload payload;
    CallOrigin origin;
};

std::string notFoundText(std::string_view name);

class Dispatcher {
public:
    // `permissions` must outlive the dispatcher (the compiled-in set lives for the whole program).
    // `assetOrigins` are the origins whose pages run in the local context.
    Dispatcher(const PermissionSet& permissions, std::vector<std::string> assetOrigins,
               CommandTable commands);

    // Registers a facility under `name`; false when the name is taken.
    [[nodiscard]] bool registerFacility(std::string name, std::shared_ptr<Facility> facility);

    // On the main thread. Every call is answered exactly once through `responder`:
    // 1. admission: "plugin:" names must pass checkAccess ("Command NAME not allowed by ACL");
    // 2. routing: "plugin:FACILITY|OPERATION" to a facility that offers the operation, any other
    //    name to the command table; nothing takes it: "Command NAME not found".
    void dispatch(Call call, const Responder& responder) const;

    std::span<const std::string> assetOrigins() const { return m_assetOrigins; }

private:
    void route(Call call, std::vector<Grant> grants, const Responder& responder) const;

    const PermissionSet& m_permissions;
    std::vector<std::string> m_assetOrigins;
    CommandTable m_commands;
    std::map<std::string, std::shared_ptr<Facility>, std::less<>> m_facilities;
};

} // namespace launcher::bridge
