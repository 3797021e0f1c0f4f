// Keys typed into a browser-mode view window reach its page, as the runtime's browser window takes
// the keys while it has the keyboard focus. The characters go to the page only when the view window
// is the focus window: a host that never moves the focus into the view keeps the keys to itself.
#pragma once

namespace launcher::test::standin {

// Watches the calling thread's messages (a hook of the thread's own) until stopForwardingKeys.
void forwardKeysToPages();
void stopForwardingKeys();

} // namespace launcher::test::standin
