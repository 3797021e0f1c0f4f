/*
 * Changes the process environment through setenv and unsetenv, and undoes scoped changes from a
 * saved copy. Both ScopedVariable constructors end in the UTF-8 one, which saves the old value
 * before it sets the new one.
 */
#include "support/environment.hpp"

#include "encoding/utf16.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace launcher::test {

struct ScopedVariable::Saved {
    std::string name;
    std::optional<std::string> old;
};

namespace {

std::string utf8(std::u16string_view text) {
    auto converted = encoding::utf16ToUtf8(text);
    if (!converted) {
        throw std::invalid_argument("an environment variable that is not valid Unicode");
    }
    return std::move(*converted);
}

} // namespace

void setEnvironmentVariable(std::string_view name, std::optional<std::string_view> value) {
    const std::string key(name);
    if (value) {
        ::setenv(key.c_str(), std::string(*value).c_str(), 1);
    } else {
        ::unsetenv(key.c_str());
    }
}

ScopedVariable::ScopedVariable(std::string_view name, std::optional<std::string_view> value)
    : m_saved(std::make_unique<Saved>(std::string(name), std::nullopt)) {
    // Copied before the change, since setenv may invalidate the pointer. A variable that was set
    // but empty is kept as "", apart from one that was unset.
    if (const char* old = std::getenv(m_saved->name.c_str())) {
        m_saved->old = old;
    }
    setEnvironmentVariable(name, value);
}

ScopedVariable::ScopedVariable(std::u16string_view name, std::optional<std::u16string_view> value)
    : ScopedVariable(utf8(name), value ? std::optional<std::string>(utf8(*value)) : std::nullopt) {}

ScopedVariable::ScopedVariable(ScopedVariable&&) noexcept = default;

// A moved-from object holds no saved state and restores nothing, so the old value is put back
// once, by the last owner.
ScopedVariable::~ScopedVariable() {
    if (m_saved) {
        setEnvironmentVariable(m_saved->name, m_saved->old);
    }
}

ScopedTemporaryDirectory::ScopedTemporaryDirectory(const std::filesystem::path& folder) {
    m_variables.emplace_back("TMPDIR", folder.string());
}

} // namespace launcher::test
