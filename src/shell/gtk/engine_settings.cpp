#include "shell/gtk/engine_settings.hpp"

#include "build_settings.hpp"
#include "platform/environment.hpp"

#include <cstdlib>
#include <string_view>

namespace launcher::shell::gtk {

namespace {

// The launcher's engine choices one by one, so that the benchmarks can measure each of them.
enum class EngineChoice {
    NoDmabufRenderer,
    NamedRenderDevice,
    NoScriptJit,
};

// Whether this run makes `choice` (false: it leaves the engine's default). Only a test build lets a
// run leave choices at the defaults: LAUNCHER_TEST_ENGINE_DEFAULTS, a comma-separated list of
// "dmabuf-renderer", "render-device" and "script-jit".
bool engineChoiceMade(EngineChoice choice) {
    if constexpr (build::testHooks) {
        const char* defaults = std::getenv("LAUNCHER_TEST_ENGINE_DEFAULTS");
        if (defaults == nullptr) {
            return true;
        }
        const std::string_view name = choice == EngineChoice::NoDmabufRenderer    ? "dmabuf-renderer"
                                      : choice == EngineChoice::NamedRenderDevice ? "render-device"
                                                                                  : "script-jit";
        std::string_view rest = defaults;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            if (rest.substr(0, comma) == name) {
                return false;
            }
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return true;
}

// A value the user set is kept; programs the launcher starts get the user's environment back.
void setUnlessSet(const char* name, const char* value) {
    platform::setLauncherVariable(name, value, platform::UserValue::Kept);
}

} // namespace

void prepareEngineEnvironment() {
    // Nothing in the window draws with GL (the web view renders without it), yet GDK would load and
    // probe the GL driver while it opens the display: a sizeable share of the start-up.
    setUnlessSet("GDK_GL", "disable");
    if (engineChoiceMade(EngineChoice::NoDmabufRenderer)) {
        // WebKit's only GL path on GTK 3 is its DMA-BUF renderer. Left on, WebKit brings up an EGL
        // display to test for it and then asks GTK for a GL context, which GDK refuses (and WebKit
        // warns on standard error at every start): off, WebKit asks for neither.
        setUnlessSet("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
    }
    if (engineChoiceMade(EngineChoice::NamedRenderDevice)) {
        // Without the DMA-BUF renderer no GPU buffer is shared with the web process, yet WebKit
        // still opens an EGL display (and with it Mesa's driver and LLVM) in our process only to
        // learn which render node to tell the web process about. Naming the usual node spares that.
        setUnlessSet("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128");
    }
    if (engineChoiceMade(EngineChoice::NoScriptJit)) {
        // The page's scripts are small and run for milliseconds at a time: JavaScriptCore's JIT
        // compilers gain them nothing, while tiering up maps megabytes of compiler code and JIT
        // memory into the web process and costs CPU time before the first paint. Its interpreter
        // runs them alone.
        setUnlessSet("JSC_useJIT", "false");
    }
}

} // namespace launcher::shell::gtk
