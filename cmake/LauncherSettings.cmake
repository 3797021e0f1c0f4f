# Build-time settings. They are compiled in: a release reads no file, variable or option
# at run time to change them.
set(LAUNCHER_WEB_HOST "launcher.tarvel.invalid" CACHE STRING
  "Host of the statistics and update feeds (a reserved .invalid name contacts no one)")
# Empty takes the built-in key: in a release the development placeholder below, whose secret key
# was discarded (no package can be signed for it); in a build with test hooks a key pair made at
# configure time (see below). A release is built with the maker's own key (docs/releasing.md).
set(LAUNCHER_UPDATE_PUBKEY "" CACHE STRING
  "Base64 of the minisign public-key file that update packages are verified against (empty: built-in)")
set(LAUNCHER_DEVELOPMENT_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgN0FERjc0OTQ5MDdBNkQxOQpSV1FaYlhxUWxIVGZlbHQ0Tk1sckRJbzVKMXc3MitEVTlMT1Q4OUFDOFRkNWZzWXZjYTEzTWFhQwo=")
set(LAUNCHER_SERVER_CR "cr.tarvel.invalid" CACHE STRING "Game server of project cr")
set(LAUNCHER_SERVER_V1 "v1.korvan.invalid" CACHE STRING "First game server of project v")
set(LAUNCHER_SERVER_V2 "v2.korvan.invalid" CACHE STRING "Second game server of project v")
set(LAUNCHER_SERVER_V3 "v3.korvan.invalid" CACHE STRING "Third game server of project v")
option(LAUNCHER_DEV "Load the page from the development server instead of the embedded assets" OFF)
option(LAUNCHER_TEST_HOOKS "Compile the test hooks (extra CA, connect-to mapping, WebDriver, crash points)" OFF)

set(LAUNCHER_PRODUCT_NAME "Tarvel-Launcher")
set(LAUNCHER_VERSION "${PROJECT_VERSION}")
set(LAUNCHER_IDENTIFIER "com.tarvel.launcher")
set(LAUNCHER_DEV_URL "http://localhost:1420/")

# The key compiled in. A test build without a key of its own trusts a key pair made here, once per
# build folder, so that tests can sign packages the real program accepts. The pair never leaves
# the build folder; LAUNCHER_TEST_UPDATE_SECRET_KEY names its secret half for the tests.
set(LAUNCHER_TEST_UPDATE_SECRET_KEY "")
# (A cache made before the key was chosen here holds the placeholder itself: that counts as empty.)
if(NOT LAUNCHER_UPDATE_PUBKEY STREQUAL "" AND NOT LAUNCHER_UPDATE_PUBKEY STREQUAL LAUNCHER_DEVELOPMENT_PUBKEY)
  set(LAUNCHER_EFFECTIVE_PUBKEY "${LAUNCHER_UPDATE_PUBKEY}")
elseif(LAUNCHER_TEST_HOOKS)
  set(test_keys ${PROJECT_BINARY_DIR}/test-keys)
  if(NOT EXISTS ${test_keys}/update.pub OR NOT EXISTS ${test_keys}/update.key)
    find_program(MINISIGN_PROGRAM minisign REQUIRED)
    file(MAKE_DIRECTORY ${test_keys})
    execute_process(
      COMMAND ${MINISIGN_PROGRAM} -G -W -f -p ${test_keys}/update.pub -s ${test_keys}/update.key
      RESULT_VARIABLE keygen_result OUTPUT_QUIET ERROR_VARIABLE keygen_error)
    if(NOT keygen_result EQUAL 0)
      message(FATAL_ERROR "could not make the test update-signing key: ${keygen_error}")
    endif()
  endif()
  execute_process(COMMAND base64 -w0 ${test_keys}/update.pub
    OUTPUT_VARIABLE LAUNCHER_EFFECTIVE_PUBKEY RESULT_VARIABLE base64_result)
  if(NOT base64_result EQUAL 0 OR LAUNCHER_EFFECTIVE_PUBKEY STREQUAL "")
    message(FATAL_ERROR "could not encode ${test_keys}/update.pub")
  endif()
  set(LAUNCHER_TEST_UPDATE_SECRET_KEY ${test_keys}/update.key)
else()
  set(LAUNCHER_EFFECTIVE_PUBKEY "${LAUNCHER_DEVELOPMENT_PUBKEY}")
endif()

foreach(flag LAUNCHER_DEV LAUNCHER_TEST_HOOKS)
  if(${flag})
    set(${flag}_VALUE true)
  else()
    set(${flag}_VALUE false)
  endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
  ${PROJECT_BINARY_DIR}/generated/build_settings.hpp @ONLY)
# The key has a header of its own: a test build makes a fresh key per build folder, and only the
# one file that reads it should differ between two clones in the compiler cache.
configure_file(${CMAKE_CURRENT_LIST_DIR}/update_public_key.hpp.in
  ${PROJECT_BINARY_DIR}/generated/update_public_key.hpp @ONLY)
