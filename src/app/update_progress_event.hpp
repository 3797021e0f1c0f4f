// The update task's reports as the host event "update-progress" of the main window's page.
#pragma once

#include "update/update_progress.hpp"

#include <string>
#include <string_view>

namespace launcher::app {

inline constexpr std::string_view updateProgressEvent = "update-progress";

// {"phase": "downloading" | "installing" | "failed", "received": bytes, "total": bytes or null}
std::string updateProgressDetail(const update::UpdateProgress& progress);

// From any thread: hands the report to the main thread, which sends it to the window `main`.
// "installing" waits (briefly) until the main thread has passed it on, since the installation
// that follows may end the process.
void showUpdateProgress(const update::UpdateProgress& progress);

} // namespace launcher::app
