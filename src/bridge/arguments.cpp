/*
 * Finds one argument in a call's payload and words the error when it is unusable. The readers in
 * the header call findMember first, check the kind and range of what it finds, and pass any fault
 * to faultText, which picks the text by the rule's wording and then by the fault.
 */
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

// The pointer leads into `payload`, so it is valid only while the payload lives unchanged. A bytes
// payload has its own fault because readOptionalArg accepts a missing key as no value but not
// bytes.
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

// `value` may be null only for Missing and BytesPayload; the typed texts for the other two faults
// dereference it.
std::string faultText(const ArgumentRule& rule, std::string_view typeName, Fault fault,
                      const nlohmann::json* value) {
    const auto expected = [&] {
        return invalidArgsText(rule.key, rule.command, "expected " + std::string(typeName));
    };
    const bool absent = fault == Fault::Missing || fault == Fault::BytesPayload;
    // Only Typed goes on to the second switch. For 70000 read as u16, Expected answers "expected
    // u16" here, while Typed reaches the OutOfRange case below.
    switch (rule.wording) {
    case Wording::Typed:
        break;
    case Wording::Missing:
        return missingArgText(rule.key, rule.command);
    case Wording::Expected:
        return absent ? missingArgText(rule.key, rule.command) : expected();
    case Wording::ExpectedOnly:
        return expected();
    }
    switch (fault) {
    case Fault::Missing:
        break;
    case Fault::BytesPayload:
        return invalidArgsText(rule.key, rule.command,
                               "command " + std::string(rule.command) + " expected a value for key " +
                                   std::string(rule.key) + " but the IPC call used a bytes payload");
    case Fault::WrongType:
        return invalidArgsText(rule.key, rule.command, invalidTypeReason(*value, typeName));
    case Fault::OutOfRange:
        return invalidArgsText(rule.key, rule.command, invalidValueReason(*value, typeName));
    }
    return missingArgText(rule.key, rule.command);
}

} // namespace detail

} // namespace launcher::bridge
