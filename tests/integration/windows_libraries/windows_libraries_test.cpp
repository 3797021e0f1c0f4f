// The Windows build's own libsodium, Brotli, libarchive and libcurl, linked statically and run
// under Wine: each does one real job. The test broker starts the loopback HTTPS server, makes its
// CA and writes the ZIP file.

#include "encoding/utf8.hpp"
#include "support/hex_text.hpp"
#include "support/test_server.hpp"
#include "support/win32/broker.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <brotli/decode.h>
#include <cstdint>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sodium.h>
#include <string>

namespace {

namespace encoding = launcher::encoding;
namespace test = launcher::test;

// Gives each statically linked library one job whose outcome is known beforehand. libsodium is
// held to a published digest and to a signature that must stop verifying once altered, Brotli to a
// fixed stream, libarchive to a ZIP the broker writes, and libcurl to a page from the HTTPS test
// server. The tests share no state, and each does its library's own set-up. bytes() and
// appendBody() fit std::string to the C interfaces; the pointer from bytes() holds only while the
// string lives unchanged.
const unsigned char* bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

TEST(WindowsLibraries, SodiumHashesSignsAndVerifies) {
    // sodium_init gives 0 the first time, 1 when it was already done and -1 on failure, so both
    // non-negative answers are good.
    ASSERT_GE(sodium_init(), 0);

    // BLAKE2b-512 of the empty message (RFC 7693's reference output).
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    // Null with length 0 stands for the empty message and again for no key. The digest has the
    // largest size, 64 bytes, which makes the 128 hex digits below.
    crypto_generichash(digest.data(), digest.size(), nullptr, 0, nullptr, 0);
    EXPECT_EQ(test::hexText(digest), "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
                                     "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce");

    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
    // The key pair is new in each run, so the signature has no fixed value to compare with and is
    // judged by verification alone.
    ASSERT_EQ(crypto_sign_keypair(publicKey.data(), secretKey.data()), 0);
    const std::string message = "tarvel-launcher 1.0.2";
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, bytes(message), message.size(), secretKey.data());
    EXPECT_EQ(crypto_sign_verify_detached(signature.data(), bytes(message), message.size(), publicKey.data()),
              0);
    // Flips one bit, turning 0x40 into 0x41 for example. Message and key stay the same, so the
    // refusal can only come from the signature.
    signature[0] ^= 1;
    EXPECT_NE(crypto_sign_verify_detached(signature.data(), bytes(message), message.size(), publicKey.data()),
              0);
}

TEST(WindowsLibraries, BrotliDecodesAKnownStream) {
    // `brotli -q 11` of the text below.
    constexpr std::array<std::uint8_t, 30> stream{0xa1, 0x88, 0x01, 0xc0, 0x2f, 0x4e, 0x39, 0xd2, 0xe6, 0x2d,
                                                  0xa3, 0x40, 0x82, 0xec, 0x14, 0x3c, 0x15, 0xa1, 0xa5, 0x9d,
                                                  0x02, 0x81, 0x95, 0x3a, 0xfb, 0x1e, 0xfa, 0x74, 0x84, 0x11};
    const std::string text = "Tarvel launcher, Tarvel launcher, Tarvel launcher.";

    // The text has 50 characters, so the buffer holds 114. The spare room lets output that is too
    // long show up as a wrong text instead of a lack of space.
    std::string decoded(text.size() + 64, '\0');
    // Goes in as the buffer's capacity and comes back as the number of bytes written.
    std::size_t size = decoded.size();
    ASSERT_EQ(BrotliDecoderDecompress(stream.size(), stream.data(), &size,
                                      reinterpret_cast<std::uint8_t*>(decoded.data())),
              BROTLI_DECODER_RESULT_SUCCESS);
    // Cuts off the unused zeros, without which the comparison would fail even for a correct
    // result.
    decoded.resize(size);
    EXPECT_EQ(decoded, text);
}

TEST(WindowsLibraries, LibarchiveReadsADeflatedZipThroughAWidePath) {
    std::string numbers;
    for (int number = 0; number < 1000; ++number) {
        // Gives "0 1 2" and so on up to 999, 3889 characters in all, long and repetitive enough
        // for deflate to have real work.
        numbers += (number == 0 ? "" : " ") + std::to_string(number);
    }
    const std::map<std::string, std::string> expected{
        {"hello.txt", "Hello from a ZIP made at test time.\n"},
        {"nested/numbers.txt", numbers},
    };
    // Written by Python's zipfile, so that the reader meets another writer's deflate.
    const std::filesystem::path zip =
        test::brokerPath(test::askBroker({{"request", "zip"}, {"entries", expected}}).at("file"));

    // The deleter frees the reader also when one of the assertions below leaves the test early.
    const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                        archive_read_free);
    archive_read_support_format_zip(reader.get());
    // On Windows a path's c_str() is already wide, so the name reaches libarchive without passing
    // through a code page. 16384 is the block size for reading.
    ASSERT_EQ(archive_read_open_filename_w(reader.get(), zip.c_str(), 16384), ARCHIVE_OK)
        << archive_error_string(reader.get());
    std::map<std::string, std::string> entries;
    archive_entry* entry = nullptr;
    // Any result other than ARCHIVE_OK ends the loop, an error as well as the archive's end. An
    // archive that breaks off early is caught by the final comparison, where its entries are
    // missing.
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        // The buffer takes the size the entry declares, and the read must fill it completely; a
        // short read or a negative error code fails the assertion.
        std::string content(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
        ASSERT_EQ(archive_read_data(reader.get(), content.data(), content.size()),
                  static_cast<la_ssize_t>(content.size()))
            << archive_error_string(reader.get());
        entries[archive_entry_pathname(entry)] = content;
    }
    // Both sides are maps sorted by name, so the order of entries in the archive plays no part.
    EXPECT_EQ(entries, expected);
}

// libcurl may call this many times for one body, with data that has no terminating zero. Returning
// anything but the full size * count would make it abort the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// With a CA file, Schannel verifies the server against it (under Wine, against the system store
// it verifies nothing, so only a CA file shows that verification is on).
TEST(WindowsLibraries, CurlFetchesOverSchannelWithTheTestCa) {
    const test::TestServer server(nlohmann::json::array({{{"path", "/page.html"},
                                                          {"body", "<!doctype html><title>Tarvel</title>"},
                                                          {"headers", {{"Content-Type", "text/html"}}}}}));
    const std::string port = std::to_string(server.port());
    const std::string caFile = encoding::pathToUtf8(test::testCertificates().caFile);
    // Comes before the first easy handle; the matching cleanup runs after the loop, when each
    // case's handle has already been released.
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);

    struct Case {
        const char* host;
        CURLcode result;
    };
    const std::array cases{
        Case{"launcher.tarvel.invalid", CURLE_OK},         // the certificate's name
        Case{"localhost", CURLE_PEER_FAILED_VERIFICATION}, // not in the certificate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
        const std::string host = c.host;
        const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> resolve(
            curl_slist_append(nullptr, (host + ":" + port + ":127.0.0.1").c_str()), curl_slist_free_all);
        std::string body;
        // libcurl copies string options, so this temporary may go at the end of the statement.
        curl_easy_setopt(easy.get(), CURLOPT_URL, ("https://" + host + ":" + port + "/page.html").c_str());
        curl_easy_setopt(easy.get(), CURLOPT_RESOLVE, resolve.get());
        curl_easy_setopt(easy.get(), CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);

        const CURLcode result = curl_easy_perform(easy.get());
        EXPECT_EQ(result, c.result) << curl_easy_strerror(result);
        if (c.result == CURLE_OK) {
            // A transfer counts as CURLE_OK even when the server answers with an error page, so
            // the status is checked too. libcurl writes it through a pointer to long.
            long status = 0;
            curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
            EXPECT_EQ(status, 200);
            EXPECT_EQ(body, "<!doctype html><title>Tarvel</title>");
        }
    }
    curl_global_cleanup();
}

} // namespace
