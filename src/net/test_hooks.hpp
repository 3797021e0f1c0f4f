#pragma once

#include <string>
#include <vector>

namespace launcher::net {

// Settings that only a test build takes from its environment; a release build compiles the
// reading out and always gets the empty value.
//
// LAUNCHER_TEST_CA_FILE: a PEM file of CA certificates given to libcurl as its CA file
//   (CURLOPT_CAINFO). The CA directory stays as built in (/etc/ssl/certs on Debian), so the file
//   is trusted in addition to the system's CAs; only the built-in bundle file is replaced. On
//   Windows (Schannel) the file's CAs are trusted instead of the system store. UTF-8 everywhere.
// LAUNCHER_TEST_CONNECT_TO: libcurl connect-to entries (CURLOPT_CONNECT_TO), separated by commas,
//   e.g. "launcher.tarvel.invalid:443:127.0.0.1:40123". URLs, certificate names and the fetch
//   scope stay those of a release; only the connection goes elsewhere.
struct TestHooks {
    std::string caFile;
    std::vector<std::string> connectTo;
};

TestHooks readTestHooks();

} // namespace launcher::net
