#include "net/curl_global.hpp"

#include <curl/curl.h>
#include <mutex>

namespace launcher::net {

bool initialiseCurl() {
    static std::once_flag once;
    static bool initialised = false;
    std::call_once(once, [] { initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return initialised;
}

} // namespace launcher::net
