// What one load of the stand-in shares: the test's settings, the log, and the UI thread it answers
// on. Made when the DLL loads and gone when it unloads.
#pragma once

#include "support/win32/webview2_standin/call_log.hpp"
#include "support/win32/webview2_standin/configuration.hpp"
#include "support/win32/webview2_standin/dispatcher.hpp"

#include <expected>
#include <memory>
#include <windows.h>

namespace launcher::test::standin {

// The version the stand-in reports, of the SDK's own generation.
inline constexpr wchar_t kBrowserVersion[] = L"131.0.2903.40";

class StandIn {
public:
    static void load(HINSTANCE module);
    static void unload();
    static StandIn& instance();

    const Configuration& configuration() const { return m_configuration; }
    CallLog& log() { return m_log; }
    HINSTANCE module() const { return m_module; }

    // The dispatcher for the calling thread, made on the first call. All objects of one load live on
    // one UI thread: another thread gets RPC_E_WRONG_THREAD.
    std::expected<Dispatcher*, HRESULT> dispatcherForThisThread();
    // The dispatcher the objects answer through; there is one once an environment exists.
    Dispatcher& dispatcher() { return *m_dispatcher; }

    // True once only: the first web view that navigates plays the script.
    bool claimScript();

    // The class of the child windows that stand for the browser's window; registered on first use.
    const wchar_t* viewWindowClass();

    ~StandIn();

private:
    StandIn(HINSTANCE module, Configuration configuration);

    HINSTANCE m_module;
    Configuration m_configuration;
    CallLog m_log;
    std::unique_ptr<Dispatcher> m_dispatcher;
    bool m_scriptClaimed = false;
    bool m_viewClassRegistered = false;
};

} // namespace launcher::test::standin
