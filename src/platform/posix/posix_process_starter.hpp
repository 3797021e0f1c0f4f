// Starting programs on Linux the way the Windows shell would: a Windows program (a path with a
// drive letter, or an .exe) through the prefix's Wine, anything else as a detached process.
#pragma once

#include "platform/posix/wine_prefix.hpp"
#include "platform/process.hpp"

namespace launcher::platform {

class PosixProcessStarter final : public ProcessStarter {
public:
    explicit PosixProcessStarter(WinePrefix prefix)
        : m_locate([prefix = std::move(prefix)] { return prefix; }) {}
    // The prefix is looked up for each Windows program started.
    explicit PosixProcessStarter(PrefixLocator locate) : m_locate(std::move(locate)) {}

    // Both verbs run the program as the user: there is no elevation to ask for, and Wine's
    // processes count as elevated already. A Windows program counts as started only when
    // `wine start` (the prefix's own Wine) says so; it runs with /d FOLDER (or, for a Unix path,
    // /unix in that folder).
    std::expected<void, StartError> shellExecute(const ShellExecuteRequest& request) override;

private:
    PrefixLocator m_locate;
};

// A drive-letter path ("C:..."), or a file name ending in ".exe" in any case.
bool isWindowsProgram(std::u16string_view file);

} // namespace launcher::platform
