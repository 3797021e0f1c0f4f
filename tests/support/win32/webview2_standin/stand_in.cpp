#include "support/win32/webview2_standin/stand_in.hpp"

namespace launcher::test::standin {
namespace {

StandIn* g_instance = nullptr;
constexpr wchar_t kViewClass[] = L"TarvelWebView2StandInView";

} // namespace

void StandIn::load(HINSTANCE module) {
    g_instance = new StandIn(module, Configuration::fromEnvironment());
}

void StandIn::unload() {
    delete g_instance;
    g_instance = nullptr;
}

StandIn& StandIn::instance() {
    return *g_instance;
}

StandIn::StandIn(HINSTANCE module, Configuration configuration)
    : m_module(module), m_configuration(std::move(configuration)), m_log(m_configuration.logPath) {}

StandIn::~StandIn() {
    // A window or class of the DLL's left behind would call into it once it is unloaded. Only the
    // dispatcher's own thread can destroy its window; a host unloads from its UI thread, or after that
    // thread has ended (its windows then went with it), when only the class is left to remove.
    if (m_dispatcher && m_dispatcher->thread() != GetCurrentThreadId()) {
        static_cast<void>(m_dispatcher.release());
        Dispatcher::unregisterClass(m_module);
    }
    m_dispatcher.reset();
    if (m_viewClassRegistered) {
        UnregisterClassW(kViewClass, m_module);
    }
}

std::expected<Dispatcher*, HRESULT> StandIn::dispatcherForThisThread() {
    if (!m_dispatcher) {
        m_dispatcher = Dispatcher::create(m_module);
        if (!m_dispatcher) {
            const DWORD error = GetLastError();
            return std::unexpected(error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL);
        }
    }
    if (m_dispatcher->thread() != GetCurrentThreadId()) {
        return std::unexpected(RPC_E_WRONG_THREAD);
    }
    return m_dispatcher.get();
}

bool StandIn::claimScript() {
    return !std::exchange(m_scriptClaimed, true);
}

const wchar_t* StandIn::viewWindowClass() {
    if (!m_viewClassRegistered) {
        // The system's own window procedure: the view windows outlive nothing of the DLL's.
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = m_module;
        windowClass.lpszClassName = kViewClass;
        m_viewClassRegistered = RegisterClassExW(&windowClass) != 0;
    }
    return kViewClass;
}

} // namespace launcher::test::standin
