# launcher_embed_assets(<target> DIR <folder> NAME <function> [DEPENDS <file-or-target>...])
#
# Makes the static library <target> holding every file below <folder>, Brotli-compressed, as the
# table `std::span<const launcher::assets::StoredAsset> <function>()` declared in the generated
# header "<target>.hpp". The table is rebuilt when any file or folder below <folder> changes, when
# files are added or removed, and when anything in DEPENDS changes. When <folder> is produced by
# another build step, pass that step's stamp file and target in DEPENDS.

set(LAUNCHER_EMBED_ASSETS_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../tools/embed-assets)

# Sets <out_command> to the embedder's executable and <out_depends> to what must be built first.
function(_launcher_embed_assets_tool out_command out_depends)
  if(NOT CMAKE_CROSSCOMPILING)
    if(NOT TARGET embed-assets)
      add_subdirectory(${LAUNCHER_EMBED_ASSETS_SOURCE} ${PROJECT_BINARY_DIR}/tools/embed-assets)
    endif()
    set(${out_command} $<TARGET_FILE:embed-assets> PARENT_SCOPE)
    set(${out_depends} embed-assets PARENT_SCOPE)
    return()
  endif()
  # A cross build cannot run its own executables: build the embedder once more for this machine,
  # with the default host compiler and no toolchain file.
  set(host_dir ${PROJECT_BINARY_DIR}/tools/embed-assets-host)
  set(host_tool ${host_dir}/embed-assets${CMAKE_HOST_EXECUTABLE_SUFFIX})
  if(NOT TARGET embed-assets-host)
    include(ExternalProject)
    ExternalProject_Add(embed-assets-host
      SOURCE_DIR ${LAUNCHER_EMBED_ASSETS_SOURCE}
      BINARY_DIR ${host_dir}
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${host_tool}
      INSTALL_COMMAND "")
  endif()
  set(${out_command} ${host_tool} PARENT_SCOPE)
  set(${out_depends} embed-assets-host ${host_tool} PARENT_SCOPE)
endfunction()

function(launcher_embed_assets target)
  cmake_parse_arguments(ARG "" "DIR;NAME" "DEPENDS" ${ARGN})
  if(NOT ARG_DIR OR NOT ARG_NAME)
    message(FATAL_ERROR "launcher_embed_assets(${target}) needs DIR and NAME")
  endif()
  cmake_path(ABSOLUTE_PATH ARG_DIR BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
  _launcher_embed_assets_tool(tool tool_depends)

  set(out_dir ${PROJECT_BINARY_DIR}/generated)
  set(source ${out_dir}/${target}.cpp)
  set(header ${out_dir}/${target}.hpp)
  set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${target}.d)
  file(MAKE_DIRECTORY ${out_dir})
  add_custom_command(OUTPUT ${source} ${header}
    COMMAND ${tool} --name ${ARG_NAME} --depfile ${depfile} ${ARG_DIR} ${source} ${header}
    DEPENDS ${tool_depends} ${ARG_DEPENDS}
    DEPFILE ${depfile}
    COMMENT "Embedding ${ARG_DIR}"
    VERBATIM)

  add_library(${target} STATIC ${source} ${header})
  # The generated header includes "assets/stored_asset.hpp".
  launcher_include_root(${PROJECT_SOURCE_DIR}/src/assets assets_root)
  target_include_directories(${target} PUBLIC ${out_dir} ${assets_root})
  target_compile_features(${target} PUBLIC cxx_std_23)
  # A table of string literals needs no optimisation; compiling it plainly keeps builds quick.
  target_compile_options(${target} PRIVATE -O0 -g0)
endfunction()
