// The WebView2 SDK's interfaces, with the identifiers mingw-w64's __uuidof needs (the build's
// generated <webview2.hpp>, which puts the COM declarations of <windows.h> before WebView2.h).
#pragma once

#include <webview2.hpp>
