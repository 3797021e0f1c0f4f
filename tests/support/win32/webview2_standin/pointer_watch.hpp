// The mouse as the host's UI thread meets it, for a test that drives a real drag: {"event":
// "buttonDown"} when a press reaches one of the thread's windows (the test's press landed), and
// {"event": "moveLoop", "entered": true} when the system's move loop begins (WM_ENTERSIZEMOVE),
// "entered": false when it ends (the test moves the pointer only once the window follows it).
#pragma once

namespace launcher::test::standin {

// Watches the calling thread's messages (hooks of the thread's own) until stopWatchingPointer.
void watchPointer();
void stopWatchingPointer();

} // namespace launcher::test::standin
