#include "runtime/main_thread.hpp"

#include <glib.h>

namespace launcher::runtime {

void postToMainThread(std::function<void()> work) {
    auto* heapWork = new std::function<void()>(std::move(work));
    // Always queued on the default context. (g_main_context_invoke would run the work at once on a
    // thread that owns the context, or that can acquire it while no loop runs: before the loop
    // starts or after it ends, a worker would run main-thread work itself.)
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heapWork, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace launcher::runtime
