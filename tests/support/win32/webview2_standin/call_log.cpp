/*
 * Turns calls, events and unanswered interface queries into JSON lines and appends them to the log
 * file. The helpers build the object and pass it to the log of the one StandIn instance, where
 * write opens and closes the file for each line. A line that cannot be written is dropped
 * silently, so the results the host sees do not depend on the log.
 */
#include "support/win32/webview2_standin/call_log.hpp"

#include "support/win32/webview2_standin/stand_in.hpp"

#include <cstdio>
#include <windows.h>

namespace launcher::test::standin {

void CallLog::write(const nlohmann::json& line) {
    if (m_path.empty()) {
        return;
    }
    // Invalid UTF-8 in a logged string is replaced; by default dump would throw on it.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const std::lock_guard lock(m_mutex);
    // Opened for each line with append access: every write lands at the end, whoever else appends.
    const HANDLE file =
        CreateFileW(m_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::string hresultText(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// Passing the result through lets a method log and return in one statement. The given fields are
// merged over the line, so one named "call" would replace the name.
HRESULT logCall(std::string_view name, nlohmann::json fields, HRESULT result) {
    nlohmann::json line = {{"call", name}};
    if (fields.is_object()) {
        line.update(fields);
    }
    if (FAILED(result)) {
        line["result"] = hresultText(result);
    }
    StandIn::instance().log().write(line);
    return result;
}

HRESULT notImplemented(std::string_view name) {
    return logCall(name, nlohmann::json::object(), E_NOTIMPL);
}

void logEvent(std::string_view name, nlohmann::json fields) {
    nlohmann::json line = {{"event", name}};
    if (fields.is_object()) {
        line.update(fields);
    }
    StandIn::instance().log().write(line);
}

void logUnansweredQuery(std::string_view object, REFIID iid) {
    wchar_t text[40] = {};
    // A GUID in braces takes 38 characters, 39 with the terminator, so 40 is enough.
    StringFromGUID2(iid, text, 40);
    std::string iidText;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        iidText += static_cast<char>(*c); // a GUID's text is ASCII
    }
    logCall(std::string(object) + "::QueryInterface", {{"iid", iidText}}, E_NOINTERFACE);
}

} // namespace launcher::test::standin
