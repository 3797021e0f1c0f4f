# Shared compile settings for every target of the project.
# `WIN32` decides the backend folders; shared code carries no platform #ifdefs.
if(WIN32)
  set(LAUNCHER_PLATFORM win32)
else()
  set(LAUNCHER_PLATFORM posix)
endif()

# Update platform keys and the Linux update package name the processor the build is for.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" launcher_processor)
if(launcher_processor MATCHES "^(x86_64|amd64|x64)$")
  set(LAUNCHER_UPDATE_ARCH x86_64)
elseif(launcher_processor MATCHES "^(aarch64|arm64)$")
  set(LAUNCHER_UPDATE_ARCH aarch64)
elseif(launcher_processor MATCHES "^(i[3-6]86|x86)$")
  set(LAUNCHER_UPDATE_ARCH i686)
elseif(launcher_processor MATCHES "^arm")
  set(LAUNCHER_UPDATE_ARCH armv7)
else()
  set(LAUNCHER_UPDATE_ARCH ${launcher_processor})
endif()

# Whether this build has the window shell (GTK on Linux, WebView2 on Windows), the page and the
# libraries they need. Builds that test only the libraries (the fuzz targets) switch it off and
# need neither GTK nor npm.
option(LAUNCHER_SHELL "Build the window shell and the page" ON)
set(LAUNCHER_HAS_PAGE ${LAUNCHER_SHELL})
set(LAUNCHER_HAS_SHELL ${LAUNCHER_SHELL})

# The release presets turn it on: what players get builds without a single warning.
option(LAUNCHER_WARNINGS_AS_ERRORS "Treat every compiler warning in the project's own code as an error" OFF)

function(launcher_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Werror=return-type)
  if(LAUNCHER_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # In a unity build each source is an included file, where GCC warns about every class whose
  # member has a type from the file's anonymous namespace; compiled alone, nothing is wrong.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>>:-Wno-subobject-linkage>)
endfunction()

# The include root of one source folder: a folder in the build tree that holds only a link named
# like the source folder, so that "<folder>/x.hpp" is found through it and nothing else is.
function(launcher_include_root folder out)
  get_filename_component(name ${folder} NAME)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${name})
  if(NOT EXISTS ${root}/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# launcher_library(NAME SOURCES... [DEPENDS ...] [PRIVATE_DEPENDS ...]): a static library of the
# folder it is declared in. Its headers are found as "<folder>/x.hpp" by itself and by what links
# it, and it sees only the folders of the libraries it names: an include of a layer it does not
# declare fails to compile. Every library sees the generated build settings.
function(launcher_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  launcher_include_root(${CMAKE_CURRENT_SOURCE_DIR} root)
  target_include_directories(${name} PUBLIC ${root} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  launcher_warnings(${name})
endfunction()

# launcher_interface(NAME [DEPENDS ...]): the headers of a folder without a library of their own
# (an interface that other layers implement).
function(launcher_interface name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_library(${name} INTERFACE)
  launcher_include_root(${CMAKE_CURRENT_SOURCE_DIR} root)
  target_include_directories(${name} INTERFACE ${root} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
endfunction()

# Release builds are reproducible: two clones of one commit in different folders build the same
# bytes. No clone path goes into a program (file-prefix maps) and the Windows linker writes no time
# stamp; the dates the packaging writes come from SOURCE_DATE_EPOCH (the last commit's).
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
  if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()

# Wine maps a program's sections from its file only where they start on a page boundary in it;
# at the linker's default 512-byte alignment it copies the whole image into private memory.
if(WIN32)
  add_link_options(-Wl,--file-alignment=4096)
endif()
