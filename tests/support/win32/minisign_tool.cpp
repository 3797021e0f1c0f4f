/*
 * Gets minisign keys and signatures for tests from the broker: each function sends one JSON
 * request and returns one text field of the answer.
 */
#include "support/minisign_tool.hpp"

#include "encoding/base64.hpp"
#include "support/win32/broker.hpp"

namespace launcher::test {

std::string minisignPublicKey(std::string_view name) {
    return askBroker({{"request", "key"}, {"name", name}}).at("publicKey");
}

std::string minisignSignature(std::string_view name, std::span<const std::uint8_t> data, SignatureForm form,
                              std::string_view trustedComment) {
    // JSON text cannot carry arbitrary bytes, so the data travels as base64.
    return askBroker({{"request", "sign"},
                      {"name", name},
                      {"data", encoding::encodeBase64(data)},
                      {"legacy", form == SignatureForm::Legacy},
                      {"comment", trustedComment}})
        .at("signature");
}

} // namespace launcher::test
