// "plugin:opener|...": opens URLs and folders with the system's default handlers, within the
// opener's scope.
#pragma once

#include "bridge/facility.hpp"

#include <expected>
#include <functional>
#include <string>

namespace launcher::facilities {

class OpenerFacility final : public bridge::Facility {
public:
    // Hands one URI to the desktop's default handler, as a single argument and without a shell.
    using OpenWithDefault = std::function<std::expected<void, std::string>(const std::string& uri)>;

    explicit OpenerFacility(OpenWithDefault open) : m_open(std::move(open)) {}

    bool offers(std::string_view operation) const override;
    void invoke(std::string_view operation, bridge::Invocation call) override;

private:
    void openUrl(const bridge::Invocation& call);
    void revealItem(const bridge::Invocation& call);

    OpenWithDefault m_open;
};

// "file://" URI of the folder that holds `path` (an absolute path).
std::string folderUriOf(std::string_view path);

} // namespace launcher::facilities
