// The package hash of each system against BLAKE2b-512's known values (RFC 7693's "abc"; b2sum's
// for the others), whole and in pieces that split its 128-byte blocks every way.
#include "support/hex_text.hpp"
#include "update/package_hash.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::update {
namespace {

using test::hexText;

// A view, not a copy: the text has to outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PackageHash, GivesBlake2b512) {
    struct Case {
        std::string input;
        std::string digest;
    };
    const std::vector<Case> cases = {
        {"", "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
             "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce"},
        {"abc", "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
                "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexText(PackageHash::of(bytesOf(c.input))), c.digest) << '"' << c.input << '"';
    }
}

TEST(PackageHash, PiecesGiveTheDigestOfTheWhole) {
    std::string input(1000, '\0');
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Starts 7, 38, 69 and repeats after 256 bytes, so neighbouring 128-byte blocks differ and
        // a block that is skipped or hashed twice changes the digest.
        input[i] = static_cast<char>(i * 31 + 7);
    }
    const std::string whole = "82dd7f967c8cf7d791ab973f395ce10666ac0616a47b0042abc07ab7f9057733"
                              "d2ccd271b1679e3074256091e733eec08744c08d86a079c8e690e887dd4810f4";
    EXPECT_EQ(hexText(PackageHash::of(bytesOf(input))), whole);
    // One byte at a time, then one below, at and above the block size, then nearly everything with
    // a single byte left over.
    for (const std::size_t pieceSize : {1, 127, 128, 129, 999}) {
        // A new hash for each size, so that no bytes carry over from the last round.
        PackageHash hash;
        for (std::size_t at = 0; at < input.size(); at += pieceSize) {
            // substr shortens the last piece: with 999 the second update gets 1 byte.
            hash.update(bytesOf(std::string_view(input).substr(at, pieceSize)));
        }
        EXPECT_EQ(hexText(hash.finish()), whole) << "pieces of " << pieceSize;
    }
}

} // namespace
} // namespace launcher::update
