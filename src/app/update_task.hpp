// The background update task, started once per run by the setup hook.
#pragma once

#include "app/application_builder.hpp"

namespace launcher::app {

// The setup hook: spawns update::spawnUpdateTask with this run's settings and the shared services,
// detached on the shared worker pool, and returns at once.
void updateSetupHook(const AppHandle& handle);

} // namespace launcher::app
