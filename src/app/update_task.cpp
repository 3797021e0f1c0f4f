#include "app/update_task.hpp"

#include "runtime/worker_pool.hpp"

namespace launcher::app {

void spawnUpdateTask(const AppHandle& handle) {
    runtime::WorkerPool::shared().spawn([handle] {
        // The update check arrives with the self-updater; until then the task ends at once.
        (void)handle;
    });
}

} // namespace launcher::app
