/*
 * Decodes minisign public keys and signatures from their doubly encoded text into fixed-size
 * fields. decodeFileText removes the outer Base64, splitLines cuts the text into lines, and
 * decodeExactly removes the inner Base64 of a line and insists on its length. The two parse
 * functions then check the algorithm letters and copy the record's parts by offset. Only the form
 * is checked here; no signature is verified against a key.
 */
#include "update/minisign.hpp"

#include "encoding/base64.hpp"
#include "encoding/utf8.hpp"

#include <algorithm>
#include <vector>

namespace launcher::update {

namespace {

constexpr std::string_view trustedCommentPrefix = "trusted comment: ";

// The outer layer: Base64 of a text file.
std::expected<std::string, UpdaterError> decodeFileText(std::string_view base64, std::string_view what) {
    const auto bytes = encoding::decodeBase64(base64);
    if (!bytes) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::Base64, "the " + std::string(what) + " is not valid Base64"});
    }
    std::string text(bytes->begin(), bytes->end());
    // The text is checked before it is used, because parts of it end up in strings such as the
    // trusted comment.
    if (!encoding::isValidUtf8(text)) {
        return std::unexpected(UpdaterError{UpdaterErrorKind::SignatureText,
                                            "the " + std::string(what) + " \"" + std::string(base64) +
                                                "\" does not decode to UTF-8 text"});
    }
    return text;
}

// Lines split at line feeds, a carriage return before a line feed dropped, no empty last line.
std::vector<std::string_view> splitLines(std::string_view text) {
    // The lines are views into text, so the caller has to keep the decoded string alive while
    // using them. "a\r\nb\n" gives "a" and "b"; a carriage return at the very end without a line
    // feed stays.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        if (feed != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
    }
    return lines;
}

// The exact length is what makes the fixed offsets in the callers valid; a shorter or longer
// record is an encoding error, just like bad Base64.
template <std::size_t N>
std::expected<std::array<std::uint8_t, N>, UpdaterError> decodeExactly(std::string_view line) {
    const auto bytes = encoding::decodeBase64(line);
    if (!bytes || bytes->size() != N) {
        return std::unexpected(UpdaterError::invalidEncoding());
    }
    std::array<std::uint8_t, N> out{};
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return out;
}

} // namespace

std::expected<MinisignPublicKey, UpdaterError> parsePublicKey(std::string_view base64) {
    const auto text = decodeFileText(base64, "public key");
    if (!text) {
        return std::unexpected(text.error());
    }
    const auto lines = splitLines(*text);
    // The first line is a free comment that is not looked at; the key record is the second, and
    // later lines are ignored.
    if (lines.size() < 2) {
        return std::unexpected(UpdaterError::invalidEncoding());
    }
    // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, which gives the
    // offsets 0, 2 and 10 below.
    const auto record = decodeExactly<42>(lines[1]);
    if (!record) {
        return std::unexpected(record.error());
    }
    if ((*record)[0] != 'E' || ((*record)[1] != 'd' && (*record)[1] != 'D')) {
        return std::unexpected(UpdaterError::unsupportedAlgorithm());
    }
    MinisignPublicKey key;
    std::copy_n(record->begin(), 2, key.algorithm.begin());
    std::copy_n(record->begin() + 2, 8, key.keyId.begin());
    std::copy_n(record->begin() + 10, 32, key.key.begin());
    return key;
}

std::expected<MinisignSignature, UpdaterError> parseSignature(std::string_view base64) {
    const auto text = decodeFileText(base64, "signature");
    if (!text) {
        return std::unexpected(text.error());
    }
    const auto lines = splitLines(*text);
    if (lines.size() < 4 || !lines[2].starts_with(trustedCommentPrefix)) {
        return std::unexpected(UpdaterError::invalidEncoding());
    }
    // The 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
    const auto record = decodeExactly<74>(lines[1]);
    if (!record) {
        return std::unexpected(record.error());
    }
    const auto global = decodeExactly<64>(lines[3]);
    if (!global) {
        return std::unexpected(global.error());
    }
    MinisignSignature signature;
    // The case of the second letter decides what the signature was made over, so the two must not
    // be treated alike.
    if ((*record)[0] == 'E' && (*record)[1] == 'D') {
        signature.algorithm = SignatureAlgorithm::Prehashed;
    } else if ((*record)[0] == 'E' && (*record)[1] == 'd') {
        signature.algorithm = SignatureAlgorithm::Legacy;
    } else {
        return std::unexpected(UpdaterError::unsupportedAlgorithm());
    }
    std::copy_n(record->begin() + 2, 8, signature.keyId.begin());
    std::copy_n(record->begin() + 10, 64, signature.signature.begin());
    // The prefix is cut off because minisign's global signature covers the signature followed by
    // the comment without it: "trusted comment: build 7" is kept as "build 7".
    signature.trustedComment = std::string(lines[2].substr(trustedCommentPrefix.size()));
    signature.globalSignature = *global;
    return signature;
}

} // namespace launcher::update
