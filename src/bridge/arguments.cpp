#include "bridge/arguments.hpp"

#include "bridge/json_reason.hpp"

namespace launcher::bridge {

std::string invalidArgsText(std::string_view key, std::string_view command, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

std::string missingArgText(std::string_view key, std::string_view command) {
    return invalidArgsText(key, command,
                           "command " + std::string(command) + " missing required key " + std::string(key));
}

namespace detail {

std::expected<const nlohmann::json*, Fault> findMember(const Payload& payload, std::string_view key) {
    const auto* object = std::get_if<nlohmann::json>(&payload);
    if (object == nullptr) {
        return std::unexpected(Fault::BytesPayload);
    }
    if (!object->is_object()) {
        return std::unexpected(Fault::Missing);
    }
    const auto found = object->find(key);
    if (found == object->end()) {
        return std::unexpected(Fault::Missing);
    }
    return &*found;
}

std::string faultText(const ArgSpec& spec, std::string_view typeName, Fault fault,
                      const nlohmann::json* value) {
    const auto expected = [&] {
        return invalidArgsText(spec.key, spec.command, "expected " + std::string(typeName));
    };
    const bool absent = fault == Fault::Missing || fault == Fault::BytesPayload;
    switch (spec.wording) {
    case Wording::Typed:
        break;
    case Wording::Missing:
        return missingArgText(spec.key, spec.command);
    case Wording::Expected:
        return absent ? missingArgText(spec.key, spec.command) : expected();
    case Wording::ExpectedOnly:
        return expected();
    }
    switch (fault) {
    case Fault::Missing:
        break;
    case Fault::BytesPayload:
        return invalidArgsText(spec.key, spec.command,
                               "command " + std::string(spec.command) + " expected a value for key " +
                                   std::string(spec.key) + " but the IPC call used a bytes payload");
    case Fault::WrongType:
        return invalidArgsText(spec.key, spec.command, invalidTypeReason(*value, typeName));
    case Fault::OutOfRange:
        return invalidArgsText(spec.key, spec.command, invalidValueReason(*value, typeName));
    }
    return missingArgText(spec.key, spec.command);
}

} // namespace detail

} // namespace launcher::bridge
