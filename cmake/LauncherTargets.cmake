# Shared compile settings for every target of the project.
# `WIN32` decides the backend folders; shared code carries no platform #ifdefs.
if(WIN32)
  set(LAUNCHER_PLATFORM win32)
else()
  set(LAUNCHER_PLATFORM posix)
endif()

# Whether this build has the Linux window shell, the page and the libraries they need. Builds that
# test only the libraries (the fuzz targets) switch it off and need neither GTK nor npm.
option(LAUNCHER_SHELL "Build the window shell and the page (Linux)" ON)
if(WIN32 OR NOT LAUNCHER_SHELL)
  set(LAUNCHER_HAS_SHELL OFF)
else()
  set(LAUNCHER_HAS_SHELL ON)
endif()

function(launcher_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Werror=return-type)
  # In a unity build each source is an included file, where GCC warns about every class whose
  # member has a type from the file's anonymous namespace; compiled alone, nothing is wrong.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>>:-Wno-subobject-linkage>)
endfunction()

# launcher_library(NAME SOURCES... [DEPENDS ...]): one static library per folder.
function(launcher_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}
    ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  launcher_warnings(${name})
endfunction()
