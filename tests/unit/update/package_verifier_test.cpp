// Signatures made by the real minisign tool with keys generated for this run.
#include "support/minisign_tool.hpp"
#include "update/package_verifier.hpp"

#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sodium.h>
#include <sstream>

namespace launcher::update {
namespace {

std::string base64(std::string_view bytes) {
    // The length macro counts the terminating zero that sodium writes: 3 bytes give 4 characters
    // and a length of 5. The resize below takes it off again, or it would end up in the text.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

std::string fromBase64(std::string_view text) {
    // Decoded bytes take less room than their base64 text, so the text's size is enough; `length`
    // then cuts the rest.
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                      nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    out.resize(length);
    return out;
}

// A line break at the end adds no empty line, so joinLines(lines(text)) restores a file that ends
// in "\n".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

std::string joinLines(const std::vector<std::string>& parts, std::string_view ending = "\n") {
    std::string out;
    for (const std::string& part : parts) {
        // The last line gets the ending too, as in a file minisign writes.
        out += part + std::string(ending);
    }
    return out;
}

// A view into `text`, which has to stay alive and unchanged while the span is used.
std::span<const std::uint8_t> asBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class PackageVerification : public testing::Test {
protected:
    // Runs once for the suite, so the signing is not repeated for each test. The tests share the
    // results and change copies of them.
    static void SetUpTestSuite() {
        std::string package(300000, '\0');
        for (std::size_t i = 0; i < package.size(); ++i) {
            package[i] = static_cast<char>((i * 7919) >> 3);
        }
        const auto bytes = asBytes(package);
        using test::SignatureForm;
        // Key "a" signs the same package in both forms; "package.other.sig" is a good signature
        // too, but by key "b". The contents are kept decoded, as minisign's own text, so tests can
        // edit lines before encoding them again.
        s_files = new std::map<std::string, std::string>{
            {"a.pub", fromBase64(test::minisignPublicKey("a"))},
            {"package.sig",
             fromBase64(test::minisignSignature("a", bytes, SignatureForm::Prehashed, "release 1.0.2"))},
            {"package.legacy.sig",
             fromBase64(test::minisignSignature("a", bytes, SignatureForm::Legacy, ""))},
            {"package.other.sig",
             fromBase64(test::minisignSignature("b", bytes, SignatureForm::Prehashed, ""))}};
        // Moving the package leaves `bytes` without its text, so this has to come after the last
        // signature.
        s_package = new std::string(std::move(package));
    }
    static void TearDownTestSuite() {
        delete s_files;
        delete s_package;
    }

    // The files minisign made: the public key and the signatures.
    static std::string file(const char* name) { return s_files->at(name); }
    static std::string pubkey() { return base64(file("a.pub")); }
    static const std::string& package() { return *s_package; }

    // Adds the outer base64 layer that verifyPackage expects around a signature file. Key and
    // package stay the good ones, so just the signature file is on trial.
    static std::expected<void, UpdaterError> verifySignatureText(const std::string& signatureFile) {
        return verifyPackage(pubkey(), base64(signatureFile), asBytes(package()));
    }

    // Null until SetUpTestSuite has run; the accessors above read through both pointers.
    static inline std::map<std::string, std::string>* s_files = nullptr;
    static inline std::string* s_package = nullptr;
};

TEST_F(PackageVerification, AcceptsPrehashedAndLegacySignaturesWholeOrInPieces) {
    for (const char* name : {"package.sig", "package.legacy.sig"}) {
        const std::string signature = base64(file(name));
        EXPECT_TRUE(verifyPackage(pubkey(), signature, asBytes(package())).has_value()) << name;

        auto verifier = PackageVerifier::create(pubkey(), signature);
        ASSERT_TRUE(verifier.has_value()) << name;
        const auto bytes = asBytes(package());
        // The pieces grow as 1, 4, 13, 40 and so on, which puts the cuts at uneven places. After
        // eleven of them 132,854 bytes are done; the twelfth would be 265,720 long and is cut to
        // the remaining 167,146. `offset` has to advance before `piece` grows.
        for (std::size_t offset = 0, piece = 1; offset < bytes.size();
             offset += piece, piece = piece * 3 + 1) {
            verifier->update(bytes.subspan(offset, std::min(piece, bytes.size() - offset)));
            // An empty piece in between must not change the result.
            verifier->update({});
        }
        const auto result = verifier->finish();
        EXPECT_TRUE(result.has_value()) << name << ": " << (result ? "" : result.error().message);
    }
}

TEST_F(PackageVerification, AcceptsThePublicKeyWithOrWithoutBase64Padding) {
    const std::string keyFile = file("a.pub");
    std::string unpadded = base64(keyFile);
    while (unpadded.ends_with('=')) {
        unpadded.pop_back();
    }
    // A key file with a longer comment line, of a length that needs no padding at all. (minisign
    // writes the key id without leading zeros, so the usual 113 bytes are sometimes 112.)
    std::vector<std::string> keyLines = lines(keyFile);
    // Adds at least one X, then goes on until the size divides by three, where base64 needs no
    // padding: 113 bytes take one X, 112 take two.
    do {
        keyLines[0] += "X";
    } while (joinLines(keyLines).size() % 3 != 0);
    const std::string longerComment = base64(joinLines(keyLines));
    // Makes sure the third key really is the case without padding.
    ASSERT_EQ(longerComment.find('='), std::string::npos);

    const std::string signature = base64(file("package.sig"));
    for (const std::string& key : {base64(keyFile), unpadded, longerComment}) {
        EXPECT_TRUE(verifyPackage(key, signature, asBytes(package())).has_value()) << key;
    }
}

TEST_F(PackageVerification, AcceptsASignatureFileWithCrLfLineEnds) {
    // The signed content stays the same; the line ends are not part of it.
    EXPECT_TRUE(verifySignatureText(joinLines(lines(file("package.sig")), "\r\n")).has_value());
}

TEST_F(PackageVerification, RefusesAnotherKeyAChangedPackageAndAChangedComment) {
    // A sound signature by the wrong key gets its own message, distinct from the one for a changed
    // package.
    const auto otherKey = verifySignatureText(file("package.other.sig"));
    ASSERT_FALSE(otherKey.has_value());
    EXPECT_EQ(otherKey.error().message,
              "The signature was created with a different key than the one provided");

    for (const char* name : {"package.sig", "package.legacy.sig"}) {
        std::string changed = package();
        // One flipped bit in the middle has to be enough, for both signature forms.
        changed[changed.size() / 2] ^= 1;
        const auto result = verifyPackage(pubkey(), base64(file(name)), asBytes(changed));
        ASSERT_FALSE(result.has_value()) << name;
        EXPECT_EQ(result.error().message, "The signature verification failed") << name;

        // The streaming way has to agree: update reports nothing, and the refusal comes from
        // finish.
        auto streamed = PackageVerifier::create(pubkey(), base64(file(name)));
        streamed->update(asBytes(changed));
        EXPECT_EQ(streamed->finish().error().message, "The signature verification failed") << name;
    }

    std::vector<std::string> signature = lines(file("package.sig"));
    signature[2] = "trusted comment: release 9.9.9";
    const auto comment = verifySignatureText(joinLines(signature));
    ASSERT_FALSE(comment.has_value());
    EXPECT_EQ(comment.error().message, "The signature verification failed");
}

// Re-encodes line 2 with a different algorithm tag.
std::string withAlgorithm(const std::string& line, const char* tag) {
    // The decoded line is 2 bytes of algorithm tag, 8 of key id and 64 of signature. Just the tag
    // is replaced, so the tag is the one possible reason for refusal.
    std::vector<std::uint8_t> record(74);
    std::size_t length = 0;
    sodium_base642bin(record.data(), record.size(), line.data(), line.size(), nullptr, &length, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    record[0] = static_cast<std::uint8_t>(tag[0]);
    record[1] = static_cast<std::uint8_t>(tag[1]);
    return base64(std::string(record.begin(), record.end()));
}

TEST_F(PackageVerification, RefusesMalformedSignatureFiles) {
    const std::vector<std::string> good = lines(file("package.sig"));
    // Changes one line of a fresh copy; indexes count from 0, so 1 is the signature and 3 the one
    // over the trusted comment.
    const auto edit = [&](std::size_t index, std::string value) {
        std::vector<std::string> changed = good;
        changed[index] = std::move(value);
        return joinLines(changed);
    };
    const std::string invalidEncoding = "Invalid encoding in minisign data";
    // The lengths are exact: 96 characters decode to 72 bytes instead of 74, and 84 to 63 instead
    // of 64. Adding "AAAA" puts more data after the end. The prefix "trusted comment: " has to
    // match in case, and so does the algorithm tag, which is why "ed" is refused.
    const struct {
        std::string signatureFile;
        std::string message;
    } cases[] = {
        {edit(2, "release 1.0.2"), invalidEncoding},
        {edit(2, "Trusted comment: release 1.0.2"), invalidEncoding},
        {joinLines({good[0], good[1], good[2]}), invalidEncoding},
        {edit(1, good[1].substr(0, 96)), invalidEncoding},
        {edit(1, good[1] + "AAAA"), invalidEncoding},
        {edit(3, "not*base64"), invalidEncoding},
        {edit(3, good[3].substr(0, 84)), invalidEncoding},
        {edit(1, withAlgorithm(good[1], "Ex")),
         "This signature algorithm is not supported by this implementation"},
        {edit(1, withAlgorithm(good[1], "ed")),
         "This signature algorithm is not supported by this implementation"},
    };
    for (const auto& c : cases) {
        const auto result = verifySignatureText(c.signatureFile);
        ASSERT_FALSE(result.has_value()) << c.signatureFile;
        // Damage inside the file is a Minisign error; a bad outer encoding has a kind of its own.
        EXPECT_EQ(result.error().kind, UpdaterErrorKind::Minisign);
        EXPECT_EQ(result.error().message, c.message) << c.signatureFile;
    }
}

TEST_F(PackageVerification, RefusesMalformedPublicKeys) {
    const std::vector<std::string> good = lines(file("a.pub"));
    // A key line is 56 characters for 42 bytes: 52 characters give 39 bytes, and "AAAA" makes it
    // 45. Putting "WG" at its start turns the first decoded byte from 'E' into 'X' and keeps the
    // length, so that case reaches the check of the algorithm.
    const struct {
        std::string keyFile;
        std::string message;
    } cases[] = {
        {good[0] + "\n", "Invalid encoding in minisign data"},
        {joinLines({good[0], good[1].substr(0, 52)}), "Invalid encoding in minisign data"},
        {joinLines({good[0], good[1] + "AAAA"}), "Invalid encoding in minisign data"},
        {joinLines({good[0], "WG" + good[1].substr(2)}),
         "This signature algorithm is not supported by this implementation"},
    };
    const std::string signature = base64(file("package.sig"));
    for (const auto& c : cases) {
        const auto result = verifyPackage(base64(c.keyFile), signature, asBytes(package()));
        ASSERT_FALSE(result.has_value()) << c.keyFile;
        EXPECT_EQ(result.error().message, c.message) << c.keyFile;
    }
}

// Three layers fail apart: text that is not base64, base64 that does not hold text, and, in the
// tests above, text that is not a minisign file.
TEST_F(PackageVerification, ReportsTheOuterEncodingSeparately) {
    const std::string signature = base64(file("package.sig"));
    const auto badKey = verifyPackage("not base64!", signature, asBytes(package()));
    ASSERT_FALSE(badKey.has_value());
    EXPECT_EQ(badKey.error().kind, UpdaterErrorKind::Base64);

    const auto badSignature = verifyPackage(pubkey(), signature + "*", asBytes(package()));
    ASSERT_FALSE(badSignature.has_value());
    EXPECT_EQ(badSignature.error().kind, UpdaterErrorKind::Base64);

    // The bytes FF and FE never occur in UTF-8, so the base64 decodes but the result is not text.
    // The message has to quote the encoded form, which can be printed.
    const std::string notText = base64("untrusted comment: \xFF\xFE\n");
    const auto binary = verifyPackage(pubkey(), notText, asBytes(package()));
    ASSERT_FALSE(binary.has_value());
    EXPECT_EQ(binary.error().kind, UpdaterErrorKind::SignatureText);
    EXPECT_NE(binary.error().message.find(notText), std::string::npos) << binary.error().message;
}

} // namespace
} // namespace launcher::update
