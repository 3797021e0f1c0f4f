# Libraries every target may use. Debian has no Windows builds of curl, libsodium, libarchive or
# Brotli: the Windows cross-build brings its own (WindowsLibraries), and the WebView2 SDK from NuGet.
if(WIN32)
  include(WindowsLibraries)
  include(WebView2Sdk)
endif()
if(CMAKE_CROSSCOMPILING)
  # nlohmann-json is header-only; expose Debian's copy without putting /usr/include on the path.
  set(json_include ${PROJECT_BINARY_DIR}/third_party/include)
  file(MAKE_DIRECTORY ${json_include})
  file(CREATE_LINK /usr/include/nlohmann ${json_include}/nlohmann SYMBOLIC)
  add_library(nlohmann_json INTERFACE)
  target_include_directories(nlohmann_json SYSTEM INTERFACE ${json_include})
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
else()
  find_package(nlohmann_json 3 REQUIRED)
endif()
