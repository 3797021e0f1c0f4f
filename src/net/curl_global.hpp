// libcurl's global set-up, which must come before any other call into libcurl.
#pragma once

namespace launcher::net {

// Runs curl_global_init once in the process, on whichever thread needs libcurl first; a thread that
// comes while it runs waits for it. False when it failed: libcurl must not be used then.
bool initialiseCurl();

} // namespace launcher::net
