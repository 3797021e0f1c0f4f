/*
 * Starts a program as a child process and wraps its pid so that the caller can poll for its end. A
 * failed start comes back as a short phrase, which the caller puts into its own message.
 */
#include "update/program_start.hpp"

#include "platform/posix/spawn.hpp"

namespace launcher::update {
namespace {

class ChildProgram final : public StartedProgram {
public:
    explicit ChildProgram(int pid) : m_pid(pid) {}

    std::optional<int> ended() override {
        // The first status is kept and repeated: a child that has been reaped cannot be asked
        // again, and its pid may be reused.
        if (!m_status) {
            m_status = platform::childEnded(m_pid);
        }
        return m_status;
    }

private:
    int m_pid;
    std::optional<int> m_status;
};

} // namespace

ProgramStarter systemProgramStarter() {
    return [](const std::filesystem::path& program, const std::vector<std::string>& arguments)
               -> std::expected<std::unique_ptr<StartedProgram>, std::string> {
        const auto pid =
            platform::startChild({program.string(), arguments, platform::environmentWith({}), {}});
        if (!pid) {
            // Passed so that exists() does not throw; a failed check counts as not found.
            std::error_code error;
            if (pid.error() != platform::SpawnError::NotFound) {
                return std::unexpected("the system could not start it");
            }
            // The file is there, and yet not found: its interpreter is missing.
            return std::unexpected(std::filesystem::exists(program, error) ? "this system cannot run it"
                                                                           : "the program was not found");
        }
        return std::make_unique<ChildProgram>(*pid);
    };
}

} // namespace launcher::update
