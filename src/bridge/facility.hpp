// A facility: a named group of operations the page calls as "plugin:FACILITY|OPERATION".
#pragma once

#include "bridge/access.hpp"
#include "bridge/answer.hpp"
#include "bridge/responder.hpp"
#include "config/permission_set.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace launcher::bridge {

// Who made a call, as the shell saw it (never as the page claims).
struct CallOrigin {
    std::string windowLabel;
    std::string webviewLabel;
    std::string pageUrl;
};

// One admitted call handed to a facility. The facility owns it and may answer later.
struct Invocation {
    std::string name; // the whole name, "plugin:http|fetch"
    Payload payload;
    CallOrigin origin;
    std::vector<Grant> grants; // the grants that admitted the call
    CallScopes scopes;         // their scope entries, then the facility-wide ones
    Responder responder;
};

class Facility {
public:
    virtual ~Facility() = default;

    // Whether the facility has `operation`; a call to one it lacks is answered "not found".
    virtual bool offers(std::string_view operation) const = 0;

    // Runs on the main thread. Must answer through `call.responder` exactly once, now or later;
    // an exception escaping it becomes the call's error.
    virtual void invoke(std::string_view operation, Invocation call) = 0;
};

} // namespace launcher::bridge
