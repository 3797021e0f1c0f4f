# Builds the Svelte page with Vite into this build folder, with the build-time settings passed as
# VITE_* variables, and defines LAUNCHER_PAGE_DIR and the target `page_build`.
find_program(LAUNCHER_NPM npm REQUIRED)
set(page_source ${PROJECT_SOURCE_DIR}/page)
set(LAUNCHER_PAGE_DIR ${PROJECT_BINARY_DIR}/page)
set(page_stamp ${PROJECT_BINARY_DIR}/page.stamp)

file(GLOB_RECURSE page_inputs CONFIGURE_DEPENDS
  ${page_source}/src/* ${page_source}/vite/* ${page_source}/vite.config.ts
  ${page_source}/svelte.config.js ${page_source}/package-lock.json ${page_source}/tsconfig*.json
  ${page_source}/catalogue.json)

# Each server's address setting LAUNCHER_X reaches the page as VITE_X (vite/catalogue.ts).
set(page_settings VITE_WEB_HOST=${LAUNCHER_WEB_HOST})
foreach(setting IN LISTS LAUNCHER_SERVER_SETTINGS)
  string(REGEX REPLACE "^LAUNCHER_" "VITE_" page_setting ${setting})
  list(APPEND page_settings ${page_setting}=${${setting}})
endforeach()

add_custom_command(OUTPUT ${page_stamp}
  COMMAND ${CMAKE_COMMAND} -E env ${page_settings}
    ${LAUNCHER_NPM} run --silent build -- --outDir ${LAUNCHER_PAGE_DIR} --emptyOutDir --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${page_stamp}
  DEPENDS ${page_inputs}
  WORKING_DIRECTORY ${page_source}
  COMMENT "Building the page with Vite"
  VERBATIM)
add_custom_target(page_build DEPENDS ${page_stamp})
set(LAUNCHER_PAGE_STAMP ${page_stamp})
