// minisign public keys and signatures as the feed and the settings carry them (the file's text
// Base64-encoded), and the verifier built from a pair of them, which decides the same whether it is
// given the package whole or fed it.
#include "update/minisign.hpp"

#include "encoding/base64.hpp"
#include "fuzz_check.hpp"
#include "update/package_verifier.hpp"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <span>
#include <string>

namespace {

using namespace launcher;

std::string base64Of(std::string_view text) {
    return encoding::encodeBase64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The key file's text and the signature file's text, each ended by a lone backslash (a doubled
    // one stands for itself), then the package.
    const std::string keyText = input.ConsumeRandomLengthString(256);
    const std::string signatureText = input.ConsumeRandomLengthString(1024);
    const std::string package = input.ConsumeRemainingBytesAsString();
    const std::string keyBase64 = base64Of(keyText);
    const std::string signatureBase64 = base64Of(signatureText);

    // The outer layer given as it came, too.
    (void)update::parsePublicKey(keyText);
    (void)update::parseSignature(signatureText);

    const auto key = update::parsePublicKey(keyBase64);
    const auto signature = update::parseSignature(signatureBase64);
    if (signature) {
        FUZZ_CHECK(signatureText.find("trusted comment: " + signature->trustedComment) != std::string::npos);
    }
    auto verifier = update::PackageVerifier::create(keyBase64, signatureBase64);
    FUZZ_CHECK(verifier.has_value() == (key && signature && key->keyId == signature->keyId));
    if (verifier) {
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(package.data()), package.size());
        const auto whole = verifier->verify(bytes);
        verifier->update(bytes);
        const auto fed = verifier->finish();
        FUZZ_CHECK(whole.has_value() == fed.has_value());
    }
    return 0;
}
