// Compiled only by the layering test, which expects the include below to be missing.
#include "encoding/text.hpp"
#include "net/http_client.hpp"
