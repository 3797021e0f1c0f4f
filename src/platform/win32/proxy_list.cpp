/*
 * Turns the Windows proxy server list and bypass list into one proxy and a comma-separated
 * exception list for curl. Both lists are split in the same way; server entries are sorted into
 * three candidates, of which one is chosen, and each bypass entry is translated on its own or
 * dropped. Without a chosen proxy the bypass list is not read.
 */
#include "platform/win32/proxy_list.hpp"

#include "encoding/text.hpp"

#include <string>
#include <vector>

namespace launcher::platform {
namespace {

// The lists separate their entries with semicolons, and people write blanks and commas too.
std::vector<std::string_view> entries(std::string_view list) {
    // The views point into `list`, so its text must outlive the result.
    std::vector<std::string_view> found;
    while (!list.empty()) {
        const auto end = list.find_first_of("; \t,");
        // Neighbouring separators, as in "a; b", give empty pieces, which are skipped.
        if (const std::string_view entry = list.substr(0, end); !entry.empty()) {
            found.push_back(entry);
        }
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return found;
}

// "10.*" and "192.168.*" are address ranges, which curl takes as CIDR blocks.
std::optional<std::string> addressRange(std::string_view entry) {
    // The caller has checked that the entry ends in ".*", so taking two off the size cannot
    // underflow.
    std::string_view octets = entry.substr(0, entry.size() - 2);
    int count = 0;
    for (std::string_view rest = octets; !rest.empty();) {
        const auto dot = rest.find('.');
        const std::string_view octet = rest.substr(0, dot);
        if (octet.empty() || octet.size() > 3 ||
            octet.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        ++count;
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    }
    // ".*" leaves no octets, and "1.2.3.4.*" has no octet left for the star to cover.
    if (count == 0 || count > 3) {
        return std::nullopt;
    }
    std::string range(octets);
    for (int i = count; i < 4; ++i) {
        range += ".0";
    }
    return range + "/" + std::to_string(count * 8);
}

std::optional<std::string> curlException(std::string_view entry) {
    if (entry == "*") {
        return std::string(entry);
    }
    if (entry.starts_with("*.") && entry.find('*', 1) == std::string_view::npos) {
        return std::string(entry.substr(1)); // ".corp.example": the domain's hosts
    }
    if (entry.ends_with(".*") && entry.find('*') == entry.size() - 1) {
        return addressRange(entry);
    }
    // Must come after the two wildcard forms above, which hold a star as well and would be refused
    // here.
    if (entry.find_first_of("*<>") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(entry);
}

} // namespace

std::optional<ProxySetting> proxyFromInternetSettings(std::string_view proxies, std::string_view bypass,
                                                      std::string_view scheme) {
    std::optional<std::string> forScheme;
    std::optional<std::string> forAll;
    std::optional<std::string> socks;
    for (const std::string_view entry : entries(proxies)) {
        const auto equals = entry.find('=');
        if (equals == std::string_view::npos) {
            // value_or keeps the first entry that names no scheme; later ones change nothing.
            forAll = forAll.value_or(std::string(entry));
            continue;
        }
        const std::string_view name = entry.substr(0, equals);
        const std::string_view server = entry.substr(equals + 1);
        // "https=" names no server and is passed over, so the choice can still fall to a general
        // entry or to SOCKS.
        if (server.empty()) {
            continue;
        }
        if (encoding::equalsIgnoringAsciiCase(name, scheme)) {
            forScheme = forScheme.value_or(std::string(server));
        } else if (encoding::equalsIgnoringAsciiCase(name, "socks")) {
            socks = socks.value_or("socks4://" + std::string(server));
        }
    }
    // With "http=a:80;b:81", a request of http gets a:80 and one of https gets b:81.
    std::optional<std::string> chosen = forScheme ? forScheme : forAll ? forAll : socks;
    if (!chosen) {
        return std::nullopt;
    }
    ProxySetting setting{std::move(*chosen), {}};
    for (const std::string_view entry : entries(bypass)) {
        if (const auto exception = curlException(entry)) {
            setting.noProxy += (setting.noProxy.empty() ? "" : ",") + *exception;
        }
    }
    return setting;
}

} // namespace launcher::platform
