// This process's environment, which the programs it starts inherit, changed by tests. Names and
// values are UTF-8.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace launcher::test {

// Sets the variable; nullopt removes it.
void setEnvironmentVariable(std::string_view name, std::optional<std::string_view> value);

// Sets the variable for a scope and puts the old value back at its end.
class ScopedVariable {
public:
    ScopedVariable(std::string_view name, std::optional<std::string_view> value);
    // The value as Windows keeps it, where any UTF-16 code units may stand; on POSIX it must be
    // valid Unicode.
    ScopedVariable(std::u16string_view name, std::optional<std::u16string_view> value);
    ~ScopedVariable();

    ScopedVariable(ScopedVariable&&) noexcept;
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ScopedVariable& operator=(ScopedVariable&&) = delete;

private:
    struct Saved; // the name and the old value, in the system's own form
    std::unique_ptr<Saved> m_saved;
};

// Points the system's temporary directory (TMPDIR; TMP and TEMP on Windows) at `folder` for a scope.
class ScopedTemporaryDirectory {
public:
    explicit ScopedTemporaryDirectory(const std::filesystem::path& folder);

private:
    std::vector<ScopedVariable> m_variables;
};

} // namespace launcher::test
