# The WebView2 SDK for the Windows shell: Microsoft.Web.WebView2 from NuGet, restored with the
# machine's own `dotnet` into this build folder (never committed), at a pinned version. Only its
# headers and the x64 loader DLL are used; the loader is shipped beside the program and loaded at
# run time. Defines:
#   WebView2::Headers            WebView2.h on the include path (as a system header), and
#                                LAUNCHER_WEBVIEW2_TARGET_VERSION, the runtime version it was made for
#   LAUNCHER_WEBVIEW2_LOADER_DLL the x64 WebView2Loader.dll
set(LAUNCHER_WEBVIEW2_VERSION 1.0.2903.40)

set(sdk_root ${PROJECT_BINARY_DIR}/webview2-sdk)
set(package ${sdk_root}/packages/microsoft.web.webview2/${LAUNCHER_WEBVIEW2_VERSION})
if(NOT EXISTS ${package}/build/native/include/WebView2.h)
  find_program(LAUNCHER_DOTNET dotnet)
  if(NOT LAUNCHER_DOTNET)
    message(FATAL_ERROR "The Windows build needs the .NET SDK's `dotnet` on PATH to restore the "
      "WebView2 SDK from NuGet (tools/install-deps says what is missing).")
  endif()
  # A project that only downloads the package: PackageDownload takes the exact version and no
  # dependencies. Its framework is the installed SDK's own, which needs nothing from the network.
  execute_process(COMMAND ${LAUNCHER_DOTNET} --version OUTPUT_VARIABLE dotnet_version
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "^[0-9]+" dotnet_major "${dotnet_version}")
  file(WRITE ${sdk_root}/restore/sdk.csproj "<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup><TargetFramework>net${dotnet_major}.0</TargetFramework></PropertyGroup>
  <ItemGroup><PackageDownload Include=\"Microsoft.Web.WebView2\" Version=\"[${LAUNCHER_WEBVIEW2_VERSION}]\" /></ItemGroup>
</Project>
")
  message(STATUS "WebView2 SDK: restoring Microsoft.Web.WebView2 ${LAUNCHER_WEBVIEW2_VERSION} with dotnet")
  execute_process(
    COMMAND ${LAUNCHER_DOTNET} restore ${sdk_root}/restore/sdk.csproj --packages ${sdk_root}/packages
      --nologo --verbosity quiet
    RESULT_VARIABLE restore_status)
  if(NOT restore_status EQUAL 0 OR NOT EXISTS ${package}/build/native/include/WebView2.h)
    message(FATAL_ERROR "could not restore Microsoft.Web.WebView2 ${LAUNCHER_WEBVIEW2_VERSION} from NuGet")
  endif()
endif()

# WebView2.h includes "EventToken.h", which mingw-w64 spells in lower case.
set(forwarding ${sdk_root}/forwarding)
file(MAKE_DIRECTORY ${forwarding})
file(WRITE ${forwarding}/EventToken.h "#include <eventtoken.h>\n")

# mingw-w64's __uuidof needs each interface's identifier declared with __CRT_UUID_DECL; MIDL's
# header names them only in MSVC's way (MIDL_INTERFACE("...")). "webview2.hpp" is WebView2.h with
# those declarations, made from the header itself.
set(interfaces_header ${forwarding}/webview2.hpp)
if(NOT EXISTS ${interfaces_header})
  file(READ ${package}/build/native/include/WebView2.h webview2_text)
  string(REGEX MATCHALL "MIDL_INTERFACE\\(\"[0-9a-fA-F-]+\"\\)[ \r\n]+[A-Za-z0-9_]+ :" declarations "${webview2_text}")
  set(uuid_lines "")
  foreach(declaration IN LISTS declarations)
    string(REGEX MATCH "\"([0-9a-fA-F]+)-([0-9a-fA-F]+)-([0-9a-fA-F]+)-([0-9a-fA-F][0-9a-fA-F])([0-9a-fA-F][0-9a-fA-F])-([0-9a-fA-F]+)\"" _ "${declaration}")
    set(parts ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5})
    set(tail ${CMAKE_MATCH_6})
    string(REGEX MATCH "[A-Za-z0-9_]+ :$" name "${declaration}")
    string(REPLACE " :" "" name "${name}")
    set(bytes "")
    foreach(index RANGE 0 10 2)
      string(SUBSTRING ${tail} ${index} 2 byte)
      string(APPEND bytes ", 0x${byte}")
    endforeach()
    list(GET parts 0 a)
    list(GET parts 1 b)
    list(GET parts 2 c)
    list(GET parts 3 d)
    list(GET parts 4 e)
    string(APPEND uuid_lines "__CRT_UUID_DECL(${name}, 0x${a}, 0x${b}, 0x${c}, 0x${d}, 0x${e}${bytes})\n")
  endforeach()
  file(WRITE ${interfaces_header}.new "// Made from WebView2.h by cmake/WebView2Sdk.cmake.\n#pragma once\n#include <windows.h>\n#include \"WebView2.h\"\n${uuid_lines}")
  file(RENAME ${interfaces_header}.new ${interfaces_header})
endif()

# The runtime version this SDK was made for: the environment options name it, so that the loader
# picks a runtime that has every interface of the headers.
file(STRINGS ${package}/build/native/include/WebView2EnvironmentOptions.h target_line
  REGEX "#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION L\"[0-9.]+\"")
string(REGEX MATCH "[0-9]+\\.[0-9.]+" LAUNCHER_WEBVIEW2_TARGET_VERSION "${target_line}")
if(NOT LAUNCHER_WEBVIEW2_TARGET_VERSION)
  message(FATAL_ERROR "no CORE_WEBVIEW_TARGET_PRODUCT_VERSION in the WebView2 SDK's headers")
endif()

add_library(webview2_headers INTERFACE)
target_include_directories(webview2_headers SYSTEM INTERFACE ${package}/build/native/include ${forwarding})
target_compile_definitions(webview2_headers INTERFACE
  LAUNCHER_WEBVIEW2_TARGET_VERSION=L"${LAUNCHER_WEBVIEW2_TARGET_VERSION}")
add_library(WebView2::Headers ALIAS webview2_headers)
set(LAUNCHER_WEBVIEW2_LOADER_DLL ${package}/build/native/x64/WebView2Loader.dll)
