# The Windows build's libcurl (Schannel), libsodium, libarchive and Brotli decoder: static
# libraries that tools/windows-libs/build cross-builds once per machine from Debian's source
# packages into the user's cache (seconds when they are there, minutes the first time). They are
# found here under the names the Linux build uses, and made global, so that the same
# find_package and pkg_check_modules calls in the source folders reuse them:
#   CURL::libcurl  PkgConfig::SODIUM  PkgConfig::BROTLIDEC  LibArchive::LibArchive
message(STATUS "Windows libraries: tools/windows-libs/build")
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/windows-libs/build
  OUTPUT_VARIABLE LAUNCHER_WINDOWS_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE windows_libs_status)
if(NOT windows_libs_status EQUAL 0)
  message(FATAL_ERROR "tools/windows-libs/build failed; its output is above")
endif()
message(STATUS "Windows libraries: ${LAUNCHER_WINDOWS_LIBS}")

# A new key (other revisions, toolchain or recipes) is a new prefix: what the finds below cached
# for the previous one is looked up again.
set(previous "$CACHE{LAUNCHER_WINDOWS_LIBS_FOUND_IN}")
if(previous AND NOT previous STREQUAL LAUNCHER_WINDOWS_LIBS)
  get_property(cached DIRECTORY PROPERTY CACHE_VARIABLES)
  foreach(name IN LISTS cached)
    string(FIND "$CACHE{${name}}" "${previous}" at)
    if(at GREATER -1 OR name MATCHES "^__pkg_config_checked_")
      unset(${name} CACHE)
    endif()
  endforeach()
endif()
set(LAUNCHER_WINDOWS_LIBS_FOUND_IN ${LAUNCHER_WINDOWS_LIBS} CACHE INTERNAL "")

# The toolchain looks for libraries only below its find roots, and pkg-config must not see the
# machine's own (Linux) packages.
list(APPEND CMAKE_FIND_ROOT_PATH ${LAUNCHER_WINDOWS_LIBS})
set(ENV{PKG_CONFIG_LIBDIR} ${LAUNCHER_WINDOWS_LIBS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
find_package(CURL 7.88 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET GLOBAL libbrotlidec)
# The zlib beside libz.a is an import library for a DLL the program does not ship.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(LibArchive 3 REQUIRED)
set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC)
set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL OFF)
