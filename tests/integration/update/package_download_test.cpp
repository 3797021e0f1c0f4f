// The download and its verification against a real HTTPS server on loopback.
#include "support/async_result.hpp"
#include "support/free_port.hpp"
#include "support/temp_dir.hpp"
#include "task_run.hpp"
#include "update/installer_preparation.hpp"
#include "update/package_download.hpp"
#include "update_loopback.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace launcher::update::testing {
namespace {

using nlohmann::json;
using test::TestServer;

// One worker thread, made on the first call and shared by the downloads of every test here. The
// pointer is never deleted, so the pool outlives each test and its destructor does not run at
// exit.
runtime::WorkerPool& pool() {
    static auto* workers = new runtime::WorkerPool(1);
    return *workers;
}

// The key that checks the signature defaults to the public half of trustedKey(), so a package
// signed by trustedKey() passes, while one signed by otherKey() arrives whole and fails only at
// verification. The other fields come back in the expectations: appName and version in the file
// name, currentVersion in the User-Agent, version in the trusted comment check.
AvailableUpdate offer(std::string signature, const std::string& pubkey = trustedKey().publicKey()) {
    AvailableUpdate update;
    update.currentVersion = "1.0.1";
    update.version = "1.0.2";
    update.downloadUrl = std::string(packageUrl);
    update.signature = std::move(signature);
    update.settings.pubkey = pubkey;
    update.appName = "Tarvel-Launcher";
    return update;
}

// What the callbacks saw, in order: "chunk LENGTH TOTAL" (TOTAL "None" when unknown), "finished";
// the package's bytes as its file holds them, and what the folder held once the download ended.
struct Download {
    std::vector<std::string> events;
    // Sum of the reported piece lengths; on success it has to equal the package size, so a piece
    // reported twice or skipped shows up.
    std::uint64_t bytes = 0;
    std::expected<DownloadedPackage, UpdaterError> result;
    Bytes written;
    std::vector<std::string> files;
};

using DownloadResult = std::expected<DownloadedPackage, UpdaterError>;

// Turns the asynchronous download into a blocking call: it starts the download in a folder of its
// own, waits for the result and gathers what the callbacks recorded.
Download downloadNow(net::HttpClient& http, const AvailableUpdate& update) {
    const test::TempDir folder;
    // Shared with both callbacks, whose copies of the pointer keep the record alive for as long as
    // the callbacks themselves exist, even past the return of this function.
    auto seen = std::make_shared<Download>();
    test::AsyncResult<DownloadResult> done;
    downloadPackage(http, pool(), update, folder.path(),
                    {[seen](std::uint64_t length, std::optional<std::uint64_t> total) {
                         seen->bytes += length;
                         seen->events.push_back("chunk " + std::to_string(length) + " " +
                                                (total ? std::to_string(*total) : std::string("None")));
                     },
                     [seen] { seen->events.push_back("finished"); }},
                    done.callback());
    // Blocks until the result arrives. The events carry no lock, so they are read only after this
    // point, when every report has been made.
    auto result = done.get();
    seen->result = std::move(result);
    // Only a success names a file. After a failure `written` stays empty.
    if (seen->result) {
        seen->written = fileBytes(seen->result->file);
    }
    // Listed after success and failure alike, and while the folder is still in scope: a success
    // must show one file, a failure none.
    seen->files = folderEntries(folder.path());
    return std::move(*seen);
}

// One way the server delivers the package.
struct Delivery {
    const char* name;
    json extra; // added to the route
    SignatureForm form;
    bool announced; // the progress names the total
};

// Every piece is reported, with the total when the server announced it, before the whole package
// is verified and kept in its file, the only one in the folder.
void expectDelivered(const Delivery& c) {
    const Bytes package = nsisPackage();
    // "None" is the word the progress callback writes for a missing total, so the same comparison
    // serves both kinds of delivery.
    const std::string total = c.announced ? std::to_string(package.size()) : "None";
    json route = bytesRoute("/package", package);
    // Merges the extra keys into the route, replacing any of the same name; an empty object leaves
    // the plain route as it is.
    route.update(c.extra);
    TestServer server(json::array({route}));
    useServer(server);
    net::HttpClient http;
    const Download seen = downloadNow(http, offer(trustedKey().sign(package, c.form)));
    // A failed ASSERT leaves this function only, so the calling loop still goes on to the next
    // delivery. The message is evaluated only on failure, so error() is not called on a result
    // that holds a value.
    ASSERT_TRUE(seen.result.has_value()) << c.name << ": " << seen.result.error().message;
    EXPECT_EQ(seen.written, package) << c.name;
    EXPECT_EQ(seen.result->size, package.size()) << c.name;
    // The file name is appName, version and "package" joined by hyphens, with the offered version
    // 1.0.2 and not the running 1.0.1.
    EXPECT_EQ(seen.files, std::vector<std::string>{"Tarvel-Launcher-1.0.2-package"}) << c.name;
    EXPECT_EQ(seen.bytes, package.size()) << c.name;
    // At least one piece and the closing "finished". This also guards the back() below, which must
    // not be called on an empty vector.
    ASSERT_GE(seen.events.size(), 2U) << c.name;
    EXPECT_EQ(seen.events.back(), "finished") << c.name;
    // Stops before the last event, which is "finished". The space put before the total makes the
    // whole number match: with a total of 100, "chunk 50 1100" ends with "100" but not with "
    // 100".
    for (std::size_t i = 0; i + 1 < seen.events.size(); ++i) {
        EXPECT_TRUE(seen.events[i].starts_with("chunk ") && seen.events[i].ends_with(" " + total))
            << c.name << ": " << seen.events[i];
    }
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.header("Accept"), "application/octet-stream") << c.name;
    // The version named to the server is the running one, 1.0.1, not the offered 1.0.2.
    EXPECT_EQ(request.header("User-Agent"), "Tarvel-Launcher-updater/1.0.1") << c.name;
}

TEST(PackageDownload, ReportsEveryPieceBeforeKeepingItThenVerifies) {
    // Chunked transfer sends no Content-Length, so the third case expects "None" as its total,
    // while the first two expect the package size. Prehashed signatures cover a hash of the
    // package and legacy ones its raw bytes, so both ways of verifying are run.
    const std::vector<Delivery> deliveries = {
        {"announced size, prehashed signature",
         {{"drip", {{"pieces", 5}, {"delayMs", 20}}}},
         SignatureForm::Prehashed,
         true},
        {"legacy signature over the raw bytes", json::object(), SignatureForm::Legacy, true},
        {"chunked",
         {{"chunked", true}, {"drip", {{"pieces", 3}, {"delayMs", 20}}}},
         SignatureForm::Prehashed,
         false},
    };
    for (const Delivery& delivery : deliveries) {
        expectDelivered(delivery);
    }
}

// A package of many blocks, the writer's whole cycle: every byte lands in its place, in order,
// whichever form of signature it has.
TEST(PackageDownload, APackageOfManyBlocksIsWrittenWholeAndInOrder) {
    const Bytes package = randomPackage(std::size_t{9} << 20, 12345);
    TestServer server(json::array({bytesRoute("/package", package)}));
    useServer(server);
    for (const SignatureForm form : {SignatureForm::Prehashed, SignatureForm::Legacy}) {
        net::HttpClient http;
        const Download seen = downloadNow(http, offer(trustedKey().sign(package, form)));
        ASSERT_TRUE(seen.result.has_value()) << seen.result.error().message;
        EXPECT_EQ(seen.bytes, package.size());
        EXPECT_TRUE(seen.written == package);
    }
}

// With neither a Content-Length nor chunked framing, the body ends where the server closes the
// connection. The client cannot know the size beforehand, so every piece must be reported with
// "None".
TEST(PackageDownload, APackageThatEndsWithTheConnectionIsReportedWithoutATotal) {
    expectDelivered({"no Content-Length",
                     {{"noContentLength", true}, {"drip", {{"pieces", 3}, {"delayMs", 20}}}},
                     SignatureForm::Prehashed,
                     false});
}

// A failure at any point, the body cut off past the size limit included, leaves no file behind.
TEST(PackageDownload, FailuresNameTheirCauseAndLeaveNoFile) {
    const Bytes package = nsisPackage();
    const std::string signature = trustedKey().sign(package);
    // The error text is compared whole, not by a part of it, so a changed wording in the
    // downloader fails here.
    struct Case {
        const char* name;
        json route;
        std::string signature;
        std::string error;
        bool finished; // "finished" was reported before the error
    };
    // The header announces 1000 bytes, while chunked framing lets the body run on past them. The
    // downloader has to notice the surplus by its own count, and the error repeats the announced
    // number.
    json longerThanAnnounced = bytesRoute("/package", package);
    longerThanAnnounced["headers"] = json::array({json::array({"Content-Length", "1000"})});
    longerThanAnnounced["chunked"] = true;
    // `finished` separates the two stages. The first four cases fail before the body is complete,
    // so it is false; the two signature cases receive every byte and fail in the verification that
    // follows, so it is true. The endless body repeats a text of 65536 bytes, and 1024 MiB is
    // 16384 times that.
    const std::vector<Case> cases = {
        {"404 before any piece",
         {{"path", "/package"}, {"status", 404}, {"body", "no such package"}},
         signature,
         "Download request failed with status: 404 Not Found",
         false},
        {"a status without a standard phrase",
         {{"path", "/package"}, {"status", 599}},
         signature,
         "Download request failed with status: 599 <unknown status code>",
         false},
        {"a body longer than its Content-Length", longerThanAnnounced, signature,
         "the package is longer than its announced Content-Length of 1000 bytes", false},
        {"an endless body without Content-Length",
         {{"path", "/package"}, {"endless", {{"text", std::string(65536, 'M')}}}},
         signature,
         "the package is larger than the limit of 1024 MiB",
         false},
        {"signed with another key", bytesRoute("/package", package), otherKey().sign(package),
         "The signature was created with a different key than the one provided", true},
        {"a signature for other bytes", bytesRoute("/package", package), trustedKey().sign(msiPackage()),
         "The signature verification failed", true},
    };
    // Each case has its own route for the same path, so each gets its own server, which is gone
    // before the next one starts.
    for (const Case& c : cases) {
        TestServer server(json::array({c.route}));
        useServer(server);
        net::HttpClient http;
        const Download seen = downloadNow(http, offer(c.signature));
        ASSERT_FALSE(seen.result.has_value()) << c.name;
        EXPECT_EQ(seen.result.error().message, c.error) << c.name;
        // The emptiness test comes first because a failure may report nothing at all, and back()
        // needs at least one event.
        EXPECT_EQ(!seen.events.empty() && seen.events.back() == "finished", c.finished) << c.name;
        EXPECT_EQ(seen.files, std::vector<std::string>{}) << c.name << ": a file was left";
        // The body of an error answer is not the package, so "no such package" must not be counted
        // as progress.
        if (std::string_view(c.name).starts_with("404")) {
            EXPECT_TRUE(seen.events.empty()) << c.name;
        }
    }
}

// A folder that cannot take the package fails the download before anything is sent.
TEST(PackageDownload, AFolderThatCannotTakeThePackageFailsBeforeAnythingIsSent) {
    const Bytes package = nsisPackage();
    TestServer server(json::array({bytesRoute("/package", package)}));
    useServer(server);
    net::HttpClient http;
    const test::TempDir folder;
    test::AsyncResult<DownloadResult> done;
    // The folder "gone" was never created, so the package file cannot be opened there. The empty
    // braces pass no progress callbacks, as no piece is expected.
    downloadPackage(http, pool(), offer(trustedKey().sign(package)), folder.path() / "gone", {},
                    done.callback());
    const auto result = done.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, UpdaterErrorKind::Io);
    EXPECT_TRUE(result.error().message.starts_with("failed to create ")) << result.error().message;
    // Shows the order of steps: the file is created before the request is sent, so a useless
    // folder costs no transfer.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{});
}

TEST(PackageDownload, ABodyThatBreaksOffIsAnHttpErrorAfterThePiecesAlreadyReported) {
    const Bytes package = nsisPackage();
    json route = bytesRoute("/package", package);
    // The second piece would follow only after 600000 ms, ten minutes, which leaves ample time to
    // stop the server between the two.
    route["drip"] = {{"pieces", 2}, {"delayMs", 600000}};
    // Held by pointer so that the test can destroy the server in the middle of its answer.
    auto server = std::make_unique<TestServer>(json::array({route}));
    useServer(*server);
    net::HttpClient http;
    const test::TempDir folder;
    std::vector<std::uint64_t> pieces;
    // Written by the download's callback and polled by the test's thread, hence atomic. `pieces`
    // is a plain vector and is read only once the result is in.
    std::atomic<bool> firstPiece = false;
    test::AsyncResult<DownloadResult> done;
    // The callback refers to locals of this test, so they must live until the download has ended;
    // waiting on `done` before leaving ensures that.
    downloadPackage(http, pool(), offer(trustedKey().sign(package)), folder.path(),
                    {[&](std::uint64_t length, std::optional<std::uint64_t>) {
                         pieces.push_back(length);
                         firstPiece = true;
                     },
                     [] { ADD_FAILURE() << "the download did not finish"; }},
                    done.callback());
    // The server may stop only after one piece has been reported. Stopped earlier, the request
    // could fail before any piece, which is a different case.
    while (!firstPiece) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Destroying the server drops the connection with the second piece still unsent.
    server.reset();
    const auto result = done.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, UpdaterErrorKind::Http);
    EXPECT_FALSE(pieces.empty());
    // The file already held the first piece, so the failure has to remove it.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{});
}

// Whatever throws on the way to the end (here the caller's own callback; a failed allocation in
// the verification alike) still settles the download once, with an error, and leaves no file.
TEST(PackageDownload, AnExceptionOnTheWayToTheEndStillSettlesTheDownload) {
    const Bytes package = nsisPackage();
    TestServer server(json::array({bytesRoute("/package", package)}));
    useServer(server);
    net::HttpClient http;
    const test::TempDir folder;
    std::atomic<int> settled = 0;
    test::AsyncResult<DownloadResult> done;
    downloadPackage(http, pool(), offer(trustedKey().sign(package)), folder.path(),
                    {nullptr, [] { throw std::runtime_error("out of room"); }},
                    [&settled, callback = done.callback()](DownloadResult result) {
                        ++settled;
                        callback(std::move(result));
                    });
    const auto result = done.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "the download could not be completed: out of room");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{});
    EXPECT_EQ(settled, 1);
}

} // namespace
} // namespace launcher::update::testing

namespace launcher::update::testing {
namespace {

// The release may bind its version in the signed trusted comment (tab-separated fields, as
// minisign's own); the unsigned manifest cannot then pass an old package off as a newer one.
TEST(PackageDownload, ATrustedCommentThatNamesAVersionMustNameTheOfferedOne) {
    const Bytes package = nsisPackage();
    struct Case {
        const char* trustedComment;
        std::optional<std::string> error; // none: accepted
    };
    const std::vector<Case> cases = {
        {"timestamp:1700000000\tfile:Tarvel-Launcher-1.0.2-setup.exe\tversion:1.0.2", std::nullopt},
        {"version:v1.0.2", std::nullopt},
        {"release 1.0.0", std::nullopt}, // no version field: accepted as ever
        {"timestamp:1700000000\tversion:1.0.0",
         "the package is signed as version 1.0.0 but offered as version 1.0.2"},
        // The field's name in any letter case, blanks around the colon and the version.
        {"timestamp:1700000000\tversion: 1.0.2", std::nullopt},
        {" Version : v1.0.2 ", std::nullopt},
        {"Version:1.0.0", "the package is signed as version 1.0.0 but offered as version 1.0.2"},
        {"file:a.exe\tVERSION :1.0.0", "the package is signed as version 1.0.0 but offered as version 1.0.2"},
        {"versions:1.0.0\tversion-1.0.0", std::nullopt}, // other names
        // A binding the maker meant but wrote wrong is refused, not taken as none.
        {"version 1.0.2", "the signed version field \"version 1.0.2\" has no colon after its name"},
        {"timestamp:1700000000\tversion", "the signed version field \"version\" has no colon after its name"},
        {"version:", "the signed version field \"version:\" names no version"},
        {"version:  \tfile:a.exe", "the signed version field \"version:  \" names no version"},
        {"version:1.0.2\tversion:1.0.0", "the signed trusted comment has two version fields"},
    };
    TestServer server(json::array({bytesRoute("/package", package)}));
    useServer(server);
    for (const Case& c : cases) {
        for (const SignatureForm form : {SignatureForm::Prehashed, SignatureForm::Legacy}) {
            net::HttpClient http;
            const Download seen =
                downloadNow(http, offer(trustedKey().sign(package, form, c.trustedComment)));
            if (c.error) {
                if (seen.result.has_value()) {
                    ADD_FAILURE() << c.trustedComment << ": accepted";
                    continue;
                }
                EXPECT_EQ(seen.result.error().message, *c.error);
                EXPECT_EQ(seen.files, std::vector<std::string>{}) << c.trustedComment;
            } else {
                EXPECT_TRUE(seen.result.has_value())
                    << c.trustedComment << ": " << (seen.result ? "" : seen.result.error().message);
            }
        }
    }
}

// A package named by a plain-http address is not fetched, unless the settings allow insecure
// transport (then it is tried: here nobody listens, so the connection fails).
TEST(PackageDownload, APlainHttpPackageAddressIsRefusedUnlessInsecureTransportIsAllowed) {
    const std::string url = "http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) + "/package";
    for (const bool allowed : {false, true}) {
        AvailableUpdate update = offer(trustedKey().sign(nsisPackage()));
        update.downloadUrl = url;
        update.settings.dangerousInsecureTransportProtocol = allowed;
        net::HttpClient http;
        const Download seen = downloadNow(http, update);
        ASSERT_FALSE(seen.result.has_value());
        const std::string refusal =
            "error sending request for url (" + url + "): a package address over plain http refused";
        if (allowed) {
            EXPECT_NE(seen.result.error().message, refusal);
            EXPECT_TRUE(
                seen.result.error().message.starts_with("error sending request for url (" + url + ")"))
                << seen.result.error().message;
        } else {
            EXPECT_EQ(seen.result.error().message, refusal);
        }
        EXPECT_EQ(seen.files, std::vector<std::string>{});
    }
}

} // namespace
} // namespace launcher::update::testing
