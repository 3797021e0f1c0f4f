/*
 * Answers the page's requests to open a URL or show where files lie. Both paths read their
 * arguments from the payload, refuse bad input, hand a URI to the injected opener, and settle the
 * responder once, with the first error or with success.
 */
#include "facilities/opener_facility.hpp"

#include "bridge/arguments.hpp"
#include "bridge/scope_checks.hpp"
#include "encoding/percent.hpp"

namespace launcher::facilities {

std::string folderUriOf(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos || slash == 0 ? "/" : path.substr(0, slash);
    return "file://" + encoding::percentEncode(folder, encoding::Unescaped::UnreservedAndSlash);
}

bool OpenerFacility::offers(std::string_view operation) const {
    return operation == "open_url" || operation == "reveal_item_in_dir";
}

void OpenerFacility::invoke(std::string_view operation, bridge::Invocation call) {
    if (operation == "open_url") {
        openUrl(call);
    } else {
        revealItem(call);
    }
}

void OpenerFacility::openUrl(const bridge::Invocation& call) {
    const auto url = bridge::readArg<std::string>(
        call.payload, {.command = "open_url", .key = "url", .wording = bridge::Wording::Missing});
    if (!url) {
        call.responder.reject(url.error());
        return;
    }
    // A program to open with that is missing or not text counts as none.
    const auto with = bridge::readArg<std::string>(call.payload, {.command = "open_url", .key = "with"});
    const auto program = with ? std::optional<std::string_view>(*with) : std::nullopt;
    // The scope decides before the opener is called, so a refused URL never reaches the desktop.
    if (auto allowed = bridge::checkOpenUrl(*url, program, call.scopes); !allowed) {
        call.responder.reject(allowed.error());
        return;
    }
    if (auto opened = m_open(*url); !opened) {
        call.responder.reject(opened.error());
        return;
    }
    call.responder.resolve();
}

void OpenerFacility::revealItem(const bridge::Invocation& call) {
    constexpr std::string_view command = "reveal_item_in_dir";
    const auto paths = bridge::readArg<bridge::JsonSequence>(
        call.payload, {.command = command, .key = "paths", .wording = bridge::Wording::Missing});
    // An empty list is answered like a missing argument, not as a success that opened nothing.
    if (!paths || paths->get().empty()) {
        call.responder.reject(paths ? bridge::missingArgText("paths", command) : paths.error());
        return;
    }
    // Paths are handled in order and the first failure stops the loop, so folders opened before it
    // stay open although the call is rejected.
    for (const auto& path : paths->get()) {
        // The type test must come first, because the text is taken out only from a string.
        if (!path.is_string() || !path.get<std::string>().starts_with('/')) {
            call.responder.reject("failed to reveal item: the path must be absolute");
            return;
        }
        if (auto opened = m_open(folderUriOf(path.get<std::string>())); !opened) {
            call.responder.reject(opened.error());
            return;
        }
    }
    call.responder.resolve();
}

} // namespace launcher::facilities
