# The WebView2 SDK for the Windows shell: Microsoft.Web.WebView2 from NuGet, restored with the
# machine's own `dotnet` into this build folder (never committed), at a pinned version. Only its
# headers and the x64 loader DLL are used; the loader is shipped beside the program and loaded at
# run time. Defines:
#   WebView2::Headers            WebView2.h on the include path (as a system header)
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

add_library(webview2_headers INTERFACE)
target_include_directories(webview2_headers SYSTEM INTERFACE ${package}/build/native/include ${forwarding})
add_library(WebView2::Headers ALIAS webview2_headers)
set(LAUNCHER_WEBVIEW2_LOADER_DLL ${package}/build/native/x64/WebView2Loader.dll)
