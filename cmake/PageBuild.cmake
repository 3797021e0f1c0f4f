# Builds the Svelte page with Vite into this build folder, with the build-time settings passed as
# VITE_* variables, and defines LAUNCHER_PAGE_DIR and the target `page_build`.
find_program(LAUNCHER_NPM npm REQUIRED)
set(page_source ${PROJECT_SOURCE_DIR}/page)
set(LAUNCHER_PAGE_DIR ${PROJECT_BINARY_DIR}/page)
set(page_stamp ${PROJECT_BINARY_DIR}/page.stamp)

file(GLOB_RECURSE page_inputs CONFIGURE_DEPENDS
  ${page_source}/src/* ${page_source}/vite/* ${page_source}/vite.config.ts
  ${page_source}/svelte.config.js ${page_source}/package-lock.json ${page_source}/tsconfig*.json)

add_custom_command(OUTPUT ${page_stamp}
  COMMAND ${CMAKE_COMMAND} -E env
    VITE_WEB_HOST=${LAUNCHER_WEB_HOST}
    VITE_SERVER_CR=${LAUNCHER_SERVER_CR} VITE_SERVER_V1=${LAUNCHER_SERVER_V1}
    VITE_SERVER_V2=${LAUNCHER_SERVER_V2} VITE_SERVER_V3=${LAUNCHER_SERVER_V3}
    ${LAUNCHER_NPM} run --silent build -- --outDir ${LAUNCHER_PAGE_DIR} --emptyOutDir --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${page_stamp}
  DEPENDS ${page_inputs}
  WORKING_DIRECTORY ${page_source}
  COMMENT "Building the page with Vite"
  VERBATIM)
add_custom_target(page_build DEPENDS ${page_stamp})
set(LAUNCHER_PAGE_STAMP ${page_stamp})
