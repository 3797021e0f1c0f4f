#include "runtime/main_thread.hpp"

#include <glib.h>
#include <memory>

namespace launcher::runtime {

void postToMainThread(std::function<void()> work) {
    auto* heapWork = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heapWork, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace launcher::runtime
