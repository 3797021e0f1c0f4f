#pragma once

// One run of the background task against the loopback server, with stand-ins for the platform's
// process start and for the process end, shared by the task tests of every system.

#include "support/async_result.hpp"
#include "support/temp_dir.hpp"
#include "update/update_task.hpp"
#include "update/zip_extractor.hpp"
#include "update_loopback.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::update::testing {

// One worker: a task that held it while waiting would starve everything else.
runtime::WorkerPool& onePool();

class TaskRun {
public:
    std::optional<std::string> systemRoot;
    std::optional<platform::StartError> startFailure;
    std::vector<std::string> arguments{"/opt/tarvel/tarvel-launcher"};
    // The running program's file, when a test needs one (the Linux update replaces it); its folder
    // counts as writable unless `folderWritable` says otherwise.
    std::optional<std::filesystem::path> executable;
    bool folderWritable = true;
    // The identity's system: "windows" (an NSIS build) unless set.
    std::string osName = "windows";
    // How the new version a Linux update starts behaves; it is watched for `startGrace`.
    enum class NewVersion { ShowsItsWindow, EndsAtOnce, NeverShowsItsWindow, CannotStart };
    NewVersion newVersion = NewVersion::ShowsItsWindow;
    std::chrono::milliseconds startGrace{500};

    Recorder out;    // standard output
    Recorder err;    // standard error
    Recorder events; // clean-up, installer start, process end
    test::TempDir root;

    // The user's temporary directory: a folder in `root`, so that anything written beside it shows.
    // Its name has a blank, which the installer's command line must quote.
    std::filesystem::path temp() const { return root.path() / tempName; }
    static constexpr std::string_view tempName = "user temp";

    // Runs the steps the task added to the application's exit clean-up, last added first.
    void runExitCleanUp();

    // Spawns the task; `ended` is told when it has ended.
    void spawn(net::HttpClient& http, const nlohmann::json& settings, std::function<void()> ended);
    void run(net::HttpClient& http, const nlohmann::json& settings);
    // Runs it against `server` (with the further connect-to mappings), as the launcher's updater
    // would with the feed's address.
    void runAgainst(const test::TestServer& server, const std::vector<std::string>& connectTo = {});

private:
    std::unique_ptr<RecordingStarter> m_starter;
    ZipExtractor m_extractor;
    std::mutex m_exitMutex;
    std::vector<std::function<void()>> m_exitSteps;
};

// The manifest (single-package form) and the package at "/package".
nlohmann::json feedAndPackage(const Bytes& package, const std::string& signature,
                              std::string_view version = "1.0.2");

// The same, signed with the trusted key.
nlohmann::json signedFeed(const Bytes& package, std::string_view version = "1.0.2");

// What a run that hands over records: the exit hook, the start of `file` with `parameters` as the
// shell would show it, and the exit.
std::vector<std::string> handOverEvents(const std::string& file, const std::string& parameters);

// What a Linux run that starts its new version records: the start of `program` with each of
// `arguments` in brackets, then (once the new version has shown its window) the exit hook and the exit.
std::vector<std::string> newVersionEvents(const std::string& program,
                                          const std::vector<std::string>& arguments);

// The name of the one folder the task made in the temporary directory; empty unless there is one.
std::string updaterFolder(const std::filesystem::path& temp);

// The bytes of a file.
Bytes fileBytes(const std::filesystem::path& file);

// A run that must end with one report (or none) and no hand-over.
struct FailureCase {
    const char* name;
    nlohmann::json routes;
    std::string report;             // the report's beginning; empty: no report at all
    std::string lastLine;           // the last line on standard output; empty: none at all
    std::vector<std::string> files; // left in the temporary directory, below the new folder
};

// Runs each case against a server of its routes (and `otherHost` as test::otherTestHost), with
// `prepare` setting up the run, and checks that it failed as it says, started nothing and wrote
// nothing outside the temporary directory nor into `outside`.
void expectFailures(const std::vector<FailureCase>& cases, const test::TestServer& otherHost,
                    const std::filesystem::path& outside, const std::function<void(TaskRun&)>& prepare = {});

} // namespace launcher::update::testing
