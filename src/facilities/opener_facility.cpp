#include "facilities/opener_facility.hpp"

#include "bridge/scope_checks.hpp"
#include "encoding/percent.hpp"

namespace launcher::facilities {

namespace {

const nlohmann::json* objectOf(const bridge::Invocation& call) {
    const auto* object = std::get_if<nlohmann::json>(&call.payload);
    return object != nullptr && object->is_object() ? object : nullptr;
}

} // namespace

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
    const nlohmann::json* args = objectOf(call);
    if (args == nullptr || !args->contains("url") || !args->at("url").is_string()) {
        call.responder.reject(
            "invalid args `url` for command `open_url`: command open_url missing required key url");
        return;
    }
    const auto url = args->at("url").get<std::string>();
    std::optional<std::string> with;
    if (const auto found = args->find("with"); found != args->end() && found->is_string()) {
        with = found->get<std::string>();
    }
    if (auto allowed = bridge::checkOpenUrl(url, with, call.scopes); !allowed) {
        call.responder.reject(allowed.error());
        return;
    }
    if (auto opened = m_open(url); !opened) {
        call.responder.reject(opened.error());
        return;
    }
    call.responder.resolve();
}

void OpenerFacility::revealItem(const bridge::Invocation& call) {
    const nlohmann::json* args = objectOf(call);
    const nlohmann::json* paths = args != nullptr && args->contains("paths") ? &args->at("paths") : nullptr;
    if (paths == nullptr || !paths->is_array() || paths->empty()) {
        call.responder.reject("invalid args `paths` for command `reveal_item_in_dir`: command "
                              "reveal_item_in_dir missing required key paths");
        return;
    }
    for (const auto& path : *paths) {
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
