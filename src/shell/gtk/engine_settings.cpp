#include "shell/gtk/engine_settings.hpp"

#include "platform/environment.hpp"
#include "shell/gtk/engine_choice.hpp"

namespace launcher::shell::gtk {

namespace {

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
