// The background update task, started once per run by the setup hook.
#pragma once

#include "app/application_builder.hpp"

namespace launcher::app {

// Spawns the task detached on the shared worker pool and returns at once.
void spawnUpdateTask(const AppHandle& handle);

} // namespace launcher::app
