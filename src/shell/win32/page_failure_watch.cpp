#include "shell/win32/page_failure_watch.hpp"

#include "build_settings.hpp"
#include "platform/win32/com_object.hpp"
#include "runtime/main_thread.hpp"
#include "shell/page_failure_policy.hpp"
#include "shell/shell.hpp"
#include "shell/win32/player_message.hpp"

#include <cstdlib>
#include <cwchar>
#include <windows.h>

namespace launcher::shell::win32 {
namespace {

// A test build waits LAUNCHER_TEST_UNRESPONSIVE_PATIENCE_MS milliseconds instead, when that is set.
PageFailurePolicy::Clock::duration patience() {
    if constexpr (build::testHooks) {
        wchar_t value[32]{};
        const DWORD length = GetEnvironmentVariableW(L"LAUNCHER_TEST_UNRESPONSIVE_PATIENCE_MS", value, 32);
        if (length > 0 && length < 32) {
            if (const long milliseconds = std::wcstol(value, nullptr, 10); milliseconds > 0) {
                return std::chrono::milliseconds(milliseconds);
            }
        }
    }
    return unresponsivePatience;
}

PageFailureAnswer answerFor(COREWEBVIEW2_PROCESS_FAILED_KIND kind, PageFailurePolicy& policy) {
    switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
        return policy.pageFailed(PageFailurePolicy::Clock::now());
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
        return policy.pageUnresponsive(PageFailurePolicy::Clock::now(), patience());
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
        // Every view of the environment went with it; bringing one back means a new environment,
        // which is what a new start of the launcher makes.
        return policy.viewLost();
    default:
        // A frame's renderer (the page has no frames of other sites), or a helper process that the
        // runtime starts again by itself.
        return PageFailureAnswer::Nothing;
    }
}

} // namespace

void watchPageProcess(ICoreWebView2& view, std::string windowLabel) {
    auto handler = platform::win32::makeHandler<ICoreWebView2ProcessFailedEventHandler>(
        [label = std::move(windowLabel), policy = PageFailurePolicy()](
            ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) mutable -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            if (args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) {
                return S_OK;
            }
            switch (answerFor(kind, policy)) {
            case PageFailureAnswer::Reload:
                sender->Reload();
                break;
            case PageFailureAnswer::TellPlayer:
                // Not inside the runtime's event: the message box runs a loop of its own, in which
                // the window, and this handler with it, may go away.
                runtime::postToMainThread([label] {
                    tellPlayer(std::string(pageStoppedText).c_str());
                    if (WindowControls* window = findWindow(label)) {
                        window->close();
                    }
                });
                break;
            case PageFailureAnswer::Nothing:
                break;
            }
            return S_OK;
        });
    EventRegistrationToken token{};
    view.add_ProcessFailed(handler.get(), &token);
}

} // namespace launcher::shell::win32
