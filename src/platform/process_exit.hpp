// Ending the process.
#pragma once

namespace launcher::platform {

// Ends the process at once with `status`, after flushing standard output. Other threads are
// stopped where they stand; no static destructors run.
[[noreturn]] void exitProcess(int status);

} // namespace launcher::platform
