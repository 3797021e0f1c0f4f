/*
 * Changes Windows environment variables through the wide-character API and puts them back. A
 * ScopedVariable stores the old value before it writes the new one and restores it on destruction;
 * ScopedTemporaryDirectory holds two of them. A missing variable is represented by nullopt
 * throughout, so one that did not exist before is removed again, not left empty.
 */
#include "support/environment.hpp"

#include "encoding/utf16.hpp"

#include <stdexcept>
#include <string>
#include <windows.h>

namespace launcher::test {

struct ScopedVariable::Saved {
    std::wstring name;
    std::optional<std::wstring> old;
};

namespace {

std::wstring wide(std::string_view text) {
    const auto converted = encoding::utf8ToUtf16(text);
    if (!converted) {
        throw std::invalid_argument("an environment variable that is not valid UTF-8");
    }
    // wchar_t has 16 bits on Windows, so the UTF-16 units copy over one to one.
    return {converted->begin(), converted->end()};
}

void setWide(const std::wstring& name, const std::optional<std::wstring>& value) {
    // A null value deletes the variable.
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

std::optional<std::wstring> currentValue(const std::wstring& name) {
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::wstring value(size, L'\0');
    // The first call counts the terminating null and the second does not: for "abc" they give 4
    // and 3, and the resize drops the extra character. A variable set to nothing gives 1 and 0, so
    // it yields an empty string, not nullopt.
    value.resize(GetEnvironmentVariableW(name.c_str(), value.data(), size));
    return value;
}

} // namespace

void setEnvironmentVariable(std::string_view name, std::optional<std::string_view> value) {
    setWide(wide(name), value ? std::optional<std::wstring>(wide(*value)) : std::nullopt);
}

ScopedVariable::ScopedVariable(std::string_view name, std::optional<std::string_view> value)
    : m_saved(std::make_unique<Saved>(wide(name), std::nullopt)) {
    m_saved->old = currentValue(m_saved->name);
    // A value that is not valid UTF-8 throws in wide before the variable is touched.
    setWide(m_saved->name, value ? std::optional<std::wstring>(wide(*value)) : std::nullopt);
}

// Takes UTF-16 units as they are, without the validity check of the UTF-8 overload.
ScopedVariable::ScopedVariable(std::u16string_view name, std::optional<std::u16string_view> value)
    : m_saved(std::make_unique<Saved>(std::wstring(name.begin(), name.end()), std::nullopt)) {
    m_saved->old = currentValue(m_saved->name);
    setWide(m_saved->name,
            value ? std::optional<std::wstring>(std::wstring(value->begin(), value->end())) : std::nullopt);
}

ScopedVariable::ScopedVariable(ScopedVariable&&) noexcept = default;

ScopedVariable::~ScopedVariable() {
    // Null after a move, so only the object that was moved to restores the variable.
    if (m_saved) {
        setWide(m_saved->name, m_saved->old);
    }
}

ScopedTemporaryDirectory::ScopedTemporaryDirectory(const std::filesystem::path& folder) {
    // GetTempPathW reads TMP first, then TEMP; programs of other runtimes read either.
    const std::u16string path = folder.u16string();
    m_variables.emplace_back(u"TMP", path);
    m_variables.emplace_back(u"TEMP", path);
}

} // namespace launcher::test
