// Choosing the entry, deciding on the version, and the endpoint loop's rules.
#include "update/release_search.hpp"
#include "update/self_updater.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace launcher::update {
namespace {

using nlohmann::json;

// A manifest that parses as JSON but breaks the manifest rules is recorded as a test failure with
// its message, and an empty manifest is returned so that the test can run on.
UpdateManifest manifestOf(const char* text) {
    auto manifest = parseManifest(json::parse(text));
    EXPECT_TRUE(manifest.has_value()) << (manifest ? "" : manifest.error().message);
    return std::move(manifest).value_or(UpdateManifest{});
}

// The common starting point: version 1.0.1, installed by NSIS on Windows x86_64, with settings
// that pass the set-up checks. Tests change fields of the returned object. The executable path
// uses forward slashes, so its folder can be split off on the system running the tests too.
SelfUpdater windowsNsisUpdater(std::string current = "1.0.1") {
    UpdaterSettings settings;
    settings.endpoints = {"https://feed.example/latest.json"};
    settings.pubkey = "key";
    settings.installerArgs = {"/X"};
    ApplicationIdentity app{"Tarvel-Launcher",
                            std::move(current),
                            {"C:\\Tarvel\\launcher.exe", "-a"},
                            std::filesystem::path("/opt/tarvel/launcher"),
                            [] {},
                            BundleType::Nsis,
                            "windows",
                            "x86_64"};
    auto updater = makeSelfUpdater(settings, std::move(app));
    EXPECT_TRUE(updater.has_value());
    return std::move(updater).value();
}

// Each entry carries its own key as its signature, so a test can read from the chosen entry which
// key was picked.
std::string platformsManifest(const char* version, const std::vector<const char*>& keys) {
    json platforms = json::object();
    for (const char* key : keys) {
        platforms[key] = {{"url", std::string("https://h.example/") + key}, {"signature", key}};
    }
    return json{{"version", version}, {"platforms", platforms}}.dump();
}

// chosen is the key expected to win; when it is null the selection must fail with message, which
// is otherwise unused.
struct Selection {
    std::vector<const char*> keys;
    std::optional<std::string> targetOverride;
    BundleType bundle;
    const char* chosen; // nullptr: the error message below
    const char* message;
};

void PrintTo(const Selection& selection, std::ostream* out) {
    *out << testing::PrintToString(selection.keys) << " override "
         << selection.targetOverride.value_or("none");
}

class PlatformSelection : public testing::TestWithParam<Selection> {};

TEST_P(PlatformSelection, ChoosesTheFirstCandidatePresent) {
    const Selection& c = GetParam();
    SelfUpdater updater = windowsNsisUpdater();
    updater.bundleType = c.bundle;
    updater.targetOverride = c.targetOverride;
    const auto entry =
        selectPackage(manifestOf(platformsManifest("1.0.2", c.keys).c_str()), updater.platformIdentity());
    if (c.chosen != nullptr) {
        ASSERT_TRUE(entry.has_value()) << entry.error().message;
        EXPECT_EQ(entry->signature, c.chosen);
    } else {
        ASSERT_FALSE(entry.has_value());
        EXPECT_EQ(entry.error().kind, UpdaterErrorKind::PlatformMissing);
        EXPECT_EQ(entry.error().message, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformSelection,
    testing::Values(
        Selection{{"windows-x86_64", "windows-x86_64-nsis"}, {}, BundleType::Nsis, "windows-x86_64-nsis", ""},
        Selection{{"windows-x86_64"}, {}, BundleType::Nsis, "windows-x86_64", ""},
        Selection{
            {"windows-x86_64-msi"},
            {},
            BundleType::Nsis,
            nullptr,
            "none of the fallback platforms [\"windows-x86_64-nsis\", \"windows-x86_64\"] were found in the "
            "response `platforms` object"},
        Selection{{"Windows-x86_64"},
                  {},
                  BundleType::Unknown,
                  nullptr,
                  "none of the fallback platforms [\"windows-x86_64\"] were found in the response "
                  "`platforms` object"},
        Selection{{"windows-x86_64-nsis", "custom"}, "custom", BundleType::Nsis, "custom", ""},
        Selection{{"windows-x86_64-nsis"},
                  "custom",
                  BundleType::Nsis,
                  nullptr,
                  "the platform `custom` was not found in the response `platforms` object"}));

// A manifest with url and signature at the top level has no platform table to search, so even an
// override matching nothing gets the package.
TEST(UpdateCheck, TheSinglePackageServesEveryPlatform) {
    SelfUpdater updater = windowsNsisUpdater();
    updater.targetOverride = "anything";
    const auto entry =
        selectPackage(manifestOf(R"({"version": "1.0.2", "url": "https://h.example/p", "signature": "s"})"),
                      updater.platformIdentity());
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->url, "https://h.example/p");
}

TEST(UpdateCheck, OffersOnlyNewerReleases) {
    // Compared with 1.0.1: a leading v is ignored, and a pre-release sorts below its release.
    // 1.0.1+1 counts as newer, although semantic versioning gives build metadata no weight in
    // precedence.
    const struct {
        const char* release;
        bool offered;
    } cases[] = {
        {"v2.0.0", true}, {"1.0.1", false}, {"1.0.1-beta", false}, {"1.0.1+1", true}, {"0.9.9", false}};
    const SelfUpdater updater = windowsNsisUpdater();
    for (const auto& c : cases) {
        const auto result = evaluateRelease(
            updater, manifestOf(platformsManifest(c.release, {"windows-x86_64"}).c_str()), json::object());
        // The outer result tells whether the check worked, the inner optional whether there is an
        // offer; an older release is a success with no offer.
        ASSERT_TRUE(result.has_value()) << c.release;
        EXPECT_EQ(result->has_value(), c.offered) << c.release;
    }
}

// 0.1.0 would not be offered anyway, so the error shows that the platform entry is required
// whatever the version says.
TEST(UpdateCheck, AMissingPlatformFailsEvenForAnOlderRelease) {
    const auto result = evaluateRelease(
        windowsNsisUpdater(), manifestOf(platformsManifest("0.1.0", {"windows-x86_64-msi"}).c_str()), {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, UpdaterErrorKind::PlatformMissing);
}

TEST(UpdateCheck, TheOfferCarriesTheReleaseAndTheUpdatersSettings) {
    const char* text = R"({"version": "v1.0.2", "notes": "n", "pub_date": "2024-05-01T12:30:00Z",
        "platforms": {"windows-x86_64-nsis": {"url": "https://h.example/p.exe", "signature": "sig"}}})";
    bool hookRan = false;
    SelfUpdater updater = windowsNsisUpdater();
    updater.beforeExit = [&] { hookRan = true; };
    updater.timeout = std::chrono::seconds(5);
    const auto result = evaluateRelease(updater, manifestOf(text), json::parse(text));
    ASSERT_TRUE(result.has_value() && result->has_value());
    const AvailableUpdate& update = **result;
    EXPECT_EQ(update.currentVersion, "1.0.1");
    // The parsed version drops the leading v, while the raw JSON below keeps the text as sent.
    EXPECT_EQ(update.version, "1.0.2");
    EXPECT_EQ(update.body, "n");
    EXPECT_EQ(update.date->text, "2024-05-01T12:30:00Z");
    EXPECT_EQ(update.downloadUrl, "https://h.example/p.exe");
    EXPECT_EQ(update.signature, "sig");
    EXPECT_EQ(update.target, "windows");
    EXPECT_EQ(update.rawJson.at("version"), "v1.0.2");
    EXPECT_EQ(update.appName, "Tarvel-Launcher");
    EXPECT_EQ(update.processArgs, (std::vector<std::string>{"C:\\Tarvel\\launcher.exe", "-a"}));
    EXPECT_EQ(update.settings.installerArgs, (std::vector<std::string>{"/X"}));
    update.beforeExit();
    EXPECT_TRUE(hookRan);
}

TEST(UpdateCheck, ACustomComparisonReplacesPrecedence) {
    SelfUpdater updater = windowsNsisUpdater();
    // Compares the major number alone: 0 differs from 1, so 0.5.0 is offered although it is older
    // than 1.0.1.
    updater.versionComparator = [](const Version& current, const Version& release) {
        return release.major != current.major;
    };
    const auto older =
        evaluateRelease(updater, manifestOf(platformsManifest("0.5.0", {"windows-x86_64"}).c_str()), {});
    ASSERT_TRUE(older.has_value());
    EXPECT_TRUE(older->has_value());
}

TEST(SelfUpdaterSetUp, FailsWithoutEndpointsOrWithoutAnExtractFolder) {
    // exe is either the path of the running program or the text of the error met while looking for
    // it; the second makes the set-up fail with the Io kind.
    const auto build = [](std::vector<std::string> endpoints,
                          std::expected<std::filesystem::path, std::string> exe) {
        UpdaterSettings settings;
        settings.endpoints = std::move(endpoints);
        return makeSelfUpdater(
            settings, ApplicationIdentity{
                          "App", "1.0.1", {}, std::move(exe), {}, BundleType::Nsis, "windows", "x86_64"});
    };
    EXPECT_EQ(build({}, std::filesystem::path("/opt/app/app")).error().message,
              "Updater does not have any endpoints set.");
    EXPECT_EQ(build({"https://h/"}, std::unexpected("no such process")).error().kind, UpdaterErrorKind::Io);
    // The extract folder is the one holding the executable. The root has no folder above it and a
    // bare name has an empty parent path, so neither gives one.
    for (const char* exe : {"/", "app"}) {
        EXPECT_EQ(build({"https://h/"}, std::filesystem::path(exe)).error().message,
                  "Failed to determine updater package extract path.")
            << exe;
    }
    const auto updater = build({"https://h/"}, std::filesystem::path("/opt/app/app"));
    ASSERT_TRUE(updater.has_value());
    EXPECT_EQ(updater->extractFolder, "/opt/app");
}

// --- The endpoint loop ---

const char* validManifest = R"({"version": "1.0.2", "url": "https://h.example/p", "signature": "s"})";

// One endpoint's scripted answer; with status 0, body holds the failure message instead of a
// response.
struct Transport {
    int status; // 0: transport failure
    const char* body;
};

// Plays the endpoint loop against ReleaseSearch without a network. Each answer goes in as a
// failure or a response, and Stop ends the loop before the next endpoint is asked. asked receives
// the number of endpoints used, the stopping one included.
std::expected<std::optional<Release>, UpdaterError> search(const std::vector<Transport>& endpoints,
                                                           int* asked = nullptr) {
    ReleaseSearch state;
    int count = 0;
    for (const Transport& t : endpoints) {
        ++count;
        const SearchStep step = t.status == 0 ? state.transportFailed({UpdaterErrorKind::Http, t.body})
                                              : state.responded(t.status, t.body);
        if (step == SearchStep::Stop) {
            break;
        }
    }
    if (asked != nullptr) {
        *asked = count;
    }
    return std::move(state).finish();
}

TEST(ReleaseSearch, NoContentMeansNoUpdateEvenWithEndpointsLeft) {
    int asked = 0;
    // The 204 stops the loop at the second endpoint: it overrides the earlier failure and gives a
    // success without a release, and the valid manifest after it is not asked for.
    const auto result = search({{0, "unreachable"}, {204, ""}, {200, validManifest}}, &asked);
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
}

TEST(ReleaseSearch, ALaterManifestClearsAnEarlierFailure) {
    const auto result = search({{0, "could not resolve host"}, {200, validManifest}});
    ASSERT_TRUE(result.has_value() && result->has_value());
    EXPECT_EQ((*result)->manifest.version.toString(), "1.0.2");
    EXPECT_EQ((*result)->rawJson.at("signature"), "s");
}

TEST(ReleaseSearch, TheDecidingErrorFollowsTheLoopRules) {
    // A status such as 404 or 500 leaves no error of its own, so a lone 404 ends as NoRelease and
    // a 500 or 503 does not replace an earlier error. A manifest with a missing field lets the
    // loop go on to the next endpoint, but a body that is not readable JSON stops it at once, even
    // with a valid manifest waiting. 1e999 is such a case, since it does not fit a double.
    const struct {
        std::vector<Transport> endpoints;
        UpdaterErrorKind kind;
        const char* message;
        int asked;
    } cases[] = {
        {{{404, "missing"}},
         UpdaterErrorKind::NoRelease,
         "Could not fetch a valid release JSON from the remote",
         1},
        {{{200, R"({"version": "1.0.2"})"}, {500, "oops"}},
         UpdaterErrorKind::Manifest,
         "the `url` field was not set on the updater response",
         2},
        {{{0, "connection refused"}, {503, ""}}, UpdaterErrorKind::Http, "connection refused", 2},
        {{{200, "<html>"}, {200, validManifest}}, UpdaterErrorKind::Http, "error decoding response body", 1},
        {{{200, R"({"version": "1.0.2", "size": 1e999})"}, {200, validManifest}},
         UpdaterErrorKind::Http,
         "error decoding response body",
         1},
    };
    for (const auto& c : cases) {
        int asked = 0;
        const auto result = search(c.endpoints, &asked);
        ASSERT_FALSE(result.has_value()) << c.message;
        EXPECT_EQ(result.error().kind, c.kind) << c.message;
        EXPECT_NE(result.error().message.find(c.message), std::string::npos) << result.error().message;
        EXPECT_EQ(asked, c.asked) << c.message;
    }
}

} // namespace
} // namespace launcher::update
