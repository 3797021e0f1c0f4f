#include "task_run.hpp"

#include "update/leftovers.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace launcher::update::testing {

using nlohmann::json;

namespace {

// Used for both the recorded and the expected line. Brackets keep arguments apart: `/p/x` with
// `-a` and `b c` gives `start /p/x [-a] [b c]`.
std::string startEvent(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::string event = "start " + program.string();
    for (const std::string& argument : arguments) {
        event += " [" + argument + "]";
    }
    return event;
}

// The new version as the test has it behave: it shows its window at once (and so removes the kept
// previous version, as the program does), ends at once with status 127, or does neither.
class StandInVersion final : public StartedProgram {
public:
    explicit StandInVersion(std::optional<int> status) : m_status(status) {}
    // The answer is fixed from the start: no value means still running, 127 means already ended at
    // the first look.
    std::optional<int> ended() override { return m_status; }

private:
    std::optional<int> m_status;
};

ProgramStarter standInStarter(TaskRun::NewVersion behaviour, Recorder& events) {
    return
        [behaviour, &events](const std::filesystem::path& program, const std::vector<std::string>& arguments)
            -> std::expected<std::unique_ptr<StartedProgram>, std::string> {
            // Recorded before the behaviour is chosen, so a start that fails leaves its line as
            // well.
            events.add(startEvent(program, arguments));
            switch (behaviour) {
            case TaskRun::NewVersion::CannotStart:
                return std::unexpected("the program was not found");
            case TaskRun::NewVersion::ShowsItsWindow:
                // Done within the start call, so the kept copy is released before the caller has a
                // process to watch.
                releasePreviousVersion(program);
                return std::make_unique<StandInVersion>(std::nullopt);
            case TaskRun::NewVersion::EndsAtOnce:
                return std::make_unique<StandInVersion>(127);
            case TaskRun::NewVersion::NeverShowsItsWindow:
                break;
            }
            return std::make_unique<StandInVersion>(std::nullopt);
        };
}

} // namespace

runtime::WorkerPool& onePool() {
    // Made at first use, shared by all runs and never deleted, so no destructor runs when the
    // process ends.
    static auto* workers = new runtime::WorkerPool(1);
    return *workers;
}

void TaskRun::spawn(net::HttpClient& http, const json& settings, std::function<void()> ended) {
    // A test may have filled this folder beforehand; an existing one is left as it is.
    std::filesystem::create_directories(temp());
    m_starter = std::make_unique<RecordingStarter>(events.sink(), startFailure);
    // The folder, system root and writability are looked up when the task asks; `newVersion` and
    // `startGrace` are copied here, so set them before spawning.
    InstallServices install{*m_starter,
                            m_extractor,
                            [this](int status) { events.add("exit " + std::to_string(status)); },
                            [this] { return std::expected<std::filesystem::path, std::string>(temp()); },
                            [this] { return systemRoot; },
                            [this](const std::filesystem::path&) { return folderWritable; },
                            standInStarter(newVersion, events),
                            startGrace};
    UpdateTaskServices services{http, onePool(), install,
                                [this](std::string_view line, LineWeight) { out.add(std::string(line)); },
                                [this](std::string_view line) { err.add(std::string(line)); }};
    services.atExit = [this](std::function<void()> step) {
        const std::scoped_lock lock(m_exitMutex);
        m_exitSteps.push_back(std::move(step));
    };
    ApplicationIdentity identity = launcherIdentity(arguments, [this] { events.add("before exit"); });
    identity.osName = osName;
    if (executable) {
        identity.executablePath = *executable;
    }
    spawnUpdateTask({settings, std::move(identity)}, std::move(services), std::move(ended));
}

void TaskRun::runExitCleanUp() {
    std::vector<std::function<void()>> steps;
    {
        // Taking the steps out under the lock and running them after it lets a step add another
        // without deadlock, and none runs twice.
        const std::scoped_lock lock(m_exitMutex);
        steps.swap(m_exitSteps);
    }
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        (*step)();
    }
}

void TaskRun::run(net::HttpClient& http, const json& settings) {
    test::AsyncResult<bool> ended;
    spawn(http, settings, [done = ended.callback()] { done(true); });
    ended.get();
}

void TaskRun::runAgainst(const test::TestServer& server, const std::vector<std::string>& connectTo) {
    useServer(server, connectTo);
    net::HttpClient http;
    // The client is a local, which works because `run` returns only after the task has reported
    // its end.
    run(http, updaterSettings({std::string(feedUrl)}));
}

json feedAndPackage(const Bytes& package, const std::string& signature, std::string_view version) {
    // The order matters to callers: the package is route 1, which a test changes to slow the
    // download.
    return json::array({{{"path", "/latest.json"}, {"body", manifest(version, packageUrl, signature).dump()}},
                        bytesRoute("/package", package)});
}

json signedFeed(const Bytes& package, std::string_view version) {
    return feedAndPackage(package, trustedKey().sign(package), version);
}

std::vector<std::string> handOverEvents(const std::string& file, const std::string& parameters) {
    return {"before exit", "open " + file + " | " + parameters + " | dir= show=5", "exit 0"};
}

std::vector<std::string> newVersionEvents(const std::string& program,
                                          const std::vector<std::string>& arguments) {
    // Here the start comes before the exit hook, the reverse of a hand-over to an installer.
    return {startEvent(program, arguments), "before exit", "exit 0"};
}

std::string updaterFolder(const std::filesystem::path& temp) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
        names.push_back(entry.path().filename().string());
    }
    // Files count as well as folders, so one stray entry beside the folder also gives an empty
    // name.
    return names.size() == 1 ? names.front() : "";
}

Bytes fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives empty bytes, so a comparison fails instead of throwing.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void expectFailures(const std::vector<FailureCase>& cases, const test::TestServer& otherHost,
                    const std::filesystem::path& outside, const std::function<void(TaskRun&)>& prepare) {
    for (const FailureCase& c : cases) {
        test::TestServer server(c.routes);
        TaskRun task;
        if (prepare) {
            prepare(task);
        }
        task.runAgainst(server, {otherHost.connectTo(test::otherTestHost)});

        const auto reports = task.err.lines();
        if (c.report.empty()) {
            EXPECT_TRUE(reports.empty()) << c.name << ": " << reports.front();
        } else {
            // A failed ASSERT leaves the whole function, so the remaining cases are not run.
            ASSERT_EQ(reports.size(), 1U) << c.name;
            // Only the beginning is compared, so a case can leave out the variable end of a
            // message.
            EXPECT_TRUE(reports[0].starts_with(c.report)) << c.name << ": " << reports[0];
        }
        const auto lines = task.out.lines();
        EXPECT_EQ(lines.empty() ? "" : lines.back(), c.lastLine) << c.name;
        EXPECT_TRUE(task.events.lines().empty()) << c.name;
        auto entries = folderEntries(task.temp());
        if (!c.files.empty()) {
            ASSERT_FALSE(entries.empty()) << c.name;
            // Relies on a folder being listed before its contents: `X`, `X/pkg` becomes just
            // `pkg`. With no files expected this is skipped, and the temporary directory must be
            // empty.
            const std::string folder = entries.front();
            entries.erase(entries.begin());
            for (auto& entry : entries) {
                entry = std::filesystem::path(entry).lexically_relative(folder).generic_string();
            }
        }
        EXPECT_EQ(entries, c.files) << c.name;
        for (const auto& entry : folderEntries(task.root.path())) {
            // The slash keeps a sibling such as `user temp2` from passing as something inside the
            // folder.
            EXPECT_TRUE(entry == TaskRun::tempName || entry.starts_with(std::string(TaskRun::tempName) + "/"))
                << c.name << ": " << entry;
        }
        EXPECT_TRUE(std::filesystem::is_empty(outside)) << c.name;
    }
}

} // namespace launcher::update::testing
