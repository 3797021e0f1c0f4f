#include "support/win32/webview2_standin/stand_in.hpp"

#include "support/win32/webview2_standin/com_object.hpp"

#include <utility>

namespace launcher::test::standin {
namespace {

StandIn* g_instance = nullptr;
constexpr wchar_t kViewClass[] = L"TarvelWebView2StandInView";

} // namespace

bool runtimeLacks(REFIID iid) {
    // The interfaces a test may take away, by the names it gives them.
#define known(name) std::pair<const wchar_t*, const IID*>(L## #name, &IID_##name)
    static const std::pair<const wchar_t*, const IID*> interfaces[] = {
        known(ICoreWebView2_2),        known(ICoreWebView2_3),        known(ICoreWebView2_4),
        known(ICoreWebView2_5),        known(ICoreWebView2_6),        known(ICoreWebView2_7),
        known(ICoreWebView2_8),        known(ICoreWebView2_9),        known(ICoreWebView2_10),
        known(ICoreWebView2_11),       known(ICoreWebView2_12),       known(ICoreWebView2_13),
        known(ICoreWebView2_14),       known(ICoreWebView2_15),       known(ICoreWebView2_16),
        known(ICoreWebView2_17),       known(ICoreWebView2_18),       known(ICoreWebView2_19),
        known(ICoreWebView2_20),       known(ICoreWebView2_21),       known(ICoreWebView2_22),
        known(ICoreWebView2Settings2), known(ICoreWebView2Settings3), known(ICoreWebView2Settings4),
        known(ICoreWebView2Settings5), known(ICoreWebView2Settings6), known(ICoreWebView2Controller2)};
#undef known
    const auto& lacked = StandIn::instance().configuration().lackedInterfaces;
    for (const auto& [name, id] : interfaces) {
        if (IsEqualIID(iid, *id)) {
            return lacked.contains(name);
        }
    }
    return false;
}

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
