// The stand-in's log: one JSON object per line, appended to the file that
// TARVEL_WEBVIEW2_STANDIN_LOG names. Calls are {"call": "Interface::Method", ...arguments};
// what the stand-in did on its own (a scripted event, a host's reply) is {"event": ..., ...}.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unknwn.h>

namespace launcher::test::standin {

class CallLog {
public:
    // An empty path logs nothing.
    explicit CallLog(std::wstring path) : m_path(std::move(path)) {}

    // Appends the line and hands it to the system at once: a test reads the file while the host runs,
    // and several processes may share it.
    void write(const nlohmann::json& line);

private:
    std::wstring m_path;
    std::mutex m_mutex;
};

// The HRESULT as the log writes it: "0x80004001".
std::string hresultText(HRESULT result);

// Logs {"call": name, ...fields}, with "result" when the call fails; returns `result`.
HRESULT logCall(std::string_view name, nlohmann::json fields = nlohmann::json::object(),
                HRESULT result = S_OK);

// What every method without behaviour here answers, after logging the call.
HRESULT notImplemented(std::string_view name);

// Logs {"event": name, ...fields}.
void logEvent(std::string_view name, nlohmann::json fields = nlohmann::json::object());

// A QueryInterface the object does not answer: the interface the host wanted.
void logUnansweredQuery(std::string_view object, REFIID iid);

} // namespace launcher::test::standin
