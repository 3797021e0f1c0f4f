// URL patterns in the one-string syntax of WHATWG URL Pattern, limited to literal text and "*"
// wildcards: "https://host", "https://*.example.com/api/*", "mailto:*".
//
// Defaults follow the standard with the launcher's relaxations: a component the pattern does not
// name (user name, password, and without "//" host and port) matches anything; a query or
// fragment that is absent or empty, and a path that is absent, empty or "/", match anything; a
// pattern that names a host but no port matches only the scheme's default port.
#pragma once

#include "bridge/strict_url.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace launcher::bridge {

class UrlPattern {
public:
    // Fails for text that is not a pattern, or that uses syntax beyond "*" wildcards (named
    // groups, regular expressions, braces, modifiers).
    static std::optional<UrlPattern> parse(std::string_view pattern);

    bool matches(const StrictUrl& url) const;

private:
    std::string m_protocol;
    std::string m_username = "*";
    std::string m_password = "*";
    std::string m_hostname = "*";
    std::string m_port = "*";
    std::string m_pathname = "*";
    std::string m_search = "*";
    std::string m_hash = "*";
};

} // namespace launcher::bridge
