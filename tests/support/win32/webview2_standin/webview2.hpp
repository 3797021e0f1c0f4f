// The WebView2 SDK's interfaces. WebView2.h needs the COM declarations of <windows.h> before it.
#pragma once

// clang-format off
#include <windows.h>
#include "WebView2.h"
// clang-format on
