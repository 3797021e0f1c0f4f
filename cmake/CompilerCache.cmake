# Compiles through ccache when the machine has it, so a second build of the same sources (the next
# clean clone, a CI run after a local one) reuses the objects. The cache lives in ccache's own place,
# the user's cache folder (~/.cache/ccache). Paths under the source folder are hashed relative to it
# and the working folder not at all, so clones in different folders share their entries.
find_program(LAUNCHER_CCACHE ccache)
if(LAUNCHER_CCACHE)
  set(launcher_compiler_launcher ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${LAUNCHER_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher_compiler_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher_compiler_launcher})
endif()
