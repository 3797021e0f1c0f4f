# Build-time settings. They are compiled in: a release reads no file, variable or option
# at run time to change them.
set(LAUNCHER_WEB_HOST "launcher.tarvel.invalid" CACHE STRING
  "Host of the statistics and update feeds (a reserved .invalid name contacts no one)")
# The default key is a development placeholder whose secret key was discarded: no package can be
# signed for it. A release is built with the maker's own public key (see the README).
set(LAUNCHER_UPDATE_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgN0FERjc0OTQ5MDdBNkQxOQpSV1FaYlhxUWxIVGZlbHQ0Tk1sckRJbzVKMXc3MitEVTlMT1Q4OUFDOFRkNWZzWXZjYTEzTWFhQwo=" CACHE STRING
  "Base64 of the minisign public-key file that update packages are verified against")
set(LAUNCHER_SERVER_CR "cr.tarvel.invalid" CACHE STRING "Game server of project cr")
set(LAUNCHER_SERVER_V1 "v1.korvan.invalid" CACHE STRING "First game server of project v")
set(LAUNCHER_SERVER_V2 "v2.korvan.invalid" CACHE STRING "Second game server of project v")
set(LAUNCHER_SERVER_V3 "v3.korvan.invalid" CACHE STRING "Third game server of project v")
option(LAUNCHER_DEV "Load the page from the development server instead of the embedded assets" OFF)
option(LAUNCHER_TEST_HOOKS "Compile the test hooks (extra CA, connect-to mapping, WebDriver)" OFF)

set(LAUNCHER_PRODUCT_NAME "Tarvel-Launcher")
set(LAUNCHER_VERSION "${PROJECT_VERSION}")
set(LAUNCHER_IDENTIFIER "com.tarvel.launcher")
set(LAUNCHER_DEV_URL "http://localhost:1420/")

foreach(flag LAUNCHER_DEV LAUNCHER_TEST_HOOKS)
  if(${flag})
    set(${flag}_VALUE true)
  else()
    set(${flag}_VALUE false)
  endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
  ${PROJECT_BINARY_DIR}/generated/build_settings.hpp @ONLY)
