// The update task as the program runs it under Wine, for a user whose folders have Cyrillic
// names: the signed package downloaded from the loopback server and verified, the installer
// written to the user's temporary directory and started through the system's process start.
#include "../update_loopback.hpp"
#include "support/async_result.hpp"
#include "support/win32/relocated_user_folders.hpp"
#include "support/win32/test_folder.hpp"
#include "update/update_task.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace launcher::update::testing {
namespace {

using nlohmann::json;

TEST(UpdateTaskInUserFolders, HandsOverAnInstallerWrittenToACyrillicTemporaryDirectory) {
    const test::RelocatedUserFolders user;
    // An installer is an executable: the recording stand-in's own bytes make an NSIS package.
    std::ifstream standIn(test::recordingProgram(), std::ios::binary);
    const Bytes package{std::istreambuf_iterator<char>(standIn), std::istreambuf_iterator<char>()};
    test::TestServer server(
        json::array({{{"path", "/latest.json"},
                      {"body", manifest("1.0.2", packageUrl, trustedKey().sign(package)).dump()}},
                     bytesRoute("/package", package)}));
    useServer(server);

    net::HttpClient http;
    Recorder out;
    Recorder err;
    Recorder events;
    InstallServices install = systemInstallServices();
    install.exitProcess = [&events](int status) { events.add("exit " + std::to_string(status)); };
    test::AsyncResult<bool> ended;
    spawnUpdateTask(
        {updaterSettings({std::string(feedUrl)}), launcherIdentity({"C:\\Tarvel\\tarvel-launcher.exe", "-a"},
                                                                   [&events] { events.add("before exit"); })},
        {http, runtime::WorkerPool::shared(), install,
         [&out](std::string_view line, LineWeight) { out.add(std::string(line)); },
         [&err](std::string_view line) { err.add(std::string(line)); }},
        [done = ended.callback()] { done(true); });
    ended.get();

    EXPECT_EQ(err.lines(), std::vector<std::string>());
    const auto lines = out.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "download finished");
    EXPECT_EQ(events.lines(), (std::vector<std::string>{"before exit", "exit 0"}));
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(user.temporaryDirectory())) {
        folders.push_back(entry.path());
    }
    ASSERT_EQ(folders.size(), 1U);
    EXPECT_TRUE(folders[0].filename().wstring().starts_with(L"Tarvel-Launcher-1.0.2-updater-"))
        << test::utf8(folders[0]);
    const auto recording = test::awaitRecording(folders[0] / "Tarvel-Launcher-1.0.2-installer.exe");
    ASSERT_TRUE(recording.has_value());
    EXPECT_EQ(recording->tail, "/P /R /UPDATE /ARGS -a");
}

} // namespace
} // namespace launcher::update::testing
