// `connect` as the page calls it: its arguments read from the payload, the command run on a Wine
// prefix's registry, and the answer.
#include "commands/connect.hpp"
#include "commands/connect_command.hpp"
#include "platform/posix/posix_process_starter.hpp"
#include "platform/posix/wine_registry.hpp"
#include "support/temp_prefix.hpp"

#include <gtest/gtest.h>

namespace launcher::commands {
namespace {

using nlohmann::json;
using platform::WinePrefix;

// The answers of one call to the command.
std::vector<bridge::Answer> callIn(const testing::TempPrefix& prefix, bridge::Payload payload) {
    // Registry and process starter get the same prefix folder, so the values are written where the
    // updater is started.
    const bridge::Command command =
        connectCommand(std::make_shared<platform::WineRegistry>(WinePrefix(prefix.folder())),
                       std::make_shared<platform::PosixProcessStarter>(WinePrefix(prefix.folder())));
    // Shared with the responder, which may be kept longer than this call. The copy returned holds
    // only the answers given before the command returned, so the tests also require it to answer
    // synchronously.
    auto answers = std::make_shared<std::vector<bridge::Answer>>();
    command(payload,
            bridge::Responder([answers](bridge::Answer answer) { answers->push_back(std::move(answer)); }));
    return *answers;
}

// Each case checks the answer together with both side effects, the changed hive and the updater
// start, which must occur together or not at all. The first case shows that a null port and an
// unknown key are accepted; 70000 lies above 65535, the largest port. The last case has valid
// arguments and fails only inside the connect, because rage_path is a number and not text.
TEST(ConnectCommand, AnswersNullOrTheTextOfTheFailure) {
    const std::string installed = testing::hiveWith(testing::rageKeyWith(R"("rage_path"="C:\\RAGEMP")"));
    // Without the key, a connect that ran would leave it created behind.
    const std::string noKey = testing::hiveWith("");
    const struct {
        const std::string& hive;
        bridge::Payload payload;
        json answer; // null: success
        bool written;
    } cases[] = {
        {installed, json{{"ip", "v1.korvan.invalid"}, {"port", nullptr}, {"extra", 1}}, nullptr, true},
        {noKey, json::object(),
         "invalid args `ip` for command `connect`: command connect missing required key ip", false},
        {noKey, json{{"ip", "v1.korvan.invalid"}, {"port", 70000}},
         "invalid args `port` for command `connect`: invalid value: integer `70000`, expected u16", false},
        {noKey, bridge::Bytes{'{', '}'},
         "invalid args `ip` for command `connect`: command connect expected a value for key ip but the IPC "
         "call "
         "used a bytes payload",
         false},
        {testing::hiveWith(testing::rageKeyWith(R"("rage_path"=dword:00000001)")),
         json{{"ip", "v1.korvan.invalid"}}, std::string(connectPathError), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.dump());
        testing::TempPrefix prefix(c.hive);
        testing::StandInWine wine;
        const auto answers = callIn(prefix, c.payload);
        // Exactly one answer is due; stopping here also keeps front() from being called on an
        // empty vector.
        ASSERT_EQ(answers.size(), 1U);
        EXPECT_EQ(answers.front().isError(), !c.answer.is_null());
        EXPECT_EQ(answers.front().json(), c.answer);
        EXPECT_EQ(prefix.hive() != c.hive, c.written);
        EXPECT_EQ(wine.runs().size(), c.written ? 1U : 0U);
    }
}

} // namespace
} // namespace launcher::commands
