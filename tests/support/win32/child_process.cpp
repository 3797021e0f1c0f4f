/*
 * Runs a program with both its output streams going into one pipe and its input coming from NUL,
 * reads the pipe to the end and then fetches the exit code. Handle closes what it owns on each
 * return path. Failing to make the pipe or to start the program is reported as an error string,
 * while a nonzero exit code is an ordinary result.
 */
#include "support/win32/child_process.hpp"

#include <windows.h>

namespace launcher::test {
namespace {

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return m_handle; }
    // For functions that fill in a handle. It overwrites without closing, so use it on an empty
    // Handle.
    HANDLE* out() { return &m_handle; }
    void reset() {
        // Both values count as empty, because CreateFileW reports failure with
        // INVALID_HANDLE_VALUE rather than null.
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
        m_handle = nullptr;
    }

private:
    HANDLE m_handle;
};

// Call it straight after the failing function, before another call replaces the thread's last
// error.
std::string lastError(std::string_view what) {
    return std::string(what) + " failed with error " + std::to_string(GetLastError());
}

} // namespace

std::expected<ChildRun, std::string> runChild(const std::filesystem::path& program,
                                              std::u16string_view arguments) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle readEnd;
    Handle writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0) ||
        !SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
        return std::unexpected(lastError("CreatePipe"));
    }
    Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = writeEnd.get();
    // The quotes keep a path with blanks together as the child's first argument. CreateProcessW
    // may write into this buffer, hence a string of its own.
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    if (!arguments.empty()) {
        commandLine += L" " + std::wstring(arguments.begin(), arguments.end());
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return std::unexpected(lastError("CreateProcessW"));
    }
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);
    writeEnd.reset(); // the pipe ends when the child (and whatever it passed the handle on to) is done

    ChildRun run;
    char buffer[4096];
    DWORD read = 0;
    // Reading comes before waiting: a child that fills the pipe blocks until someone reads, so
    // waiting first could hang both. ReadFile fails once the last write handle is closed, which is
    // the normal end here.
    while (ReadFile(readEnd.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        run.output.append(buffer, read);
    }
    WaitForSingleObject(processHandle.get(), INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.get(), &exitCode);
    run.exitCode = exitCode;
    return run;
}

} // namespace launcher::test
