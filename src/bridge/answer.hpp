// What a call carries in and what it is answered with.
#pragma once

#include "encoding/bytes.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

namespace launcher::bridge {

using encoding::Bytes;

// A call's arguments: a JSON value (normally an object) or raw bytes.
using Payload = std::variant<nlohmann::json, Bytes>;

// One answer: a result (a JSON value or raw bytes) or an error (a JSON value, normally a string).
class Answer {
public:
    enum class Kind : std::uint8_t { Value, Binary, Error };

    static Answer value(nlohmann::json value = nullptr) { return Answer(Kind::Value, std::move(value), {}); }
    static Answer bytes(Bytes bytes) { return Answer(Kind::Binary, nullptr, std::move(bytes)); }
    static Answer error(nlohmann::json error) { return Answer(Kind::Error, std::move(error), {}); }

    Kind kind() const { return m_kind; }
    bool isError() const { return m_kind == Kind::Error; }
    // The value or the error; null for bytes.
    const nlohmann::json& json() const { return m_json; }
    const Bytes& data() const { return m_bytes; }

private:
    Answer(Kind kind, nlohmann::json json, Bytes bytes)
        : m_kind(kind), m_json(std::move(json)), m_bytes(std::move(bytes)) {}

    Kind m_kind;
    nlohmann::json m_json;
    Bytes m_bytes;
};

} // namespace launcher::bridge
