# Turns a folder of built page files into a static library holding them Brotli-compressed,
# and builds the page itself with npm inside the build folder.

set(VELTO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_assets.cmake CACHE INTERNAL "")
set(VELTO_FRONTEND_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/build_frontend.cmake CACHE INTERNAL "")
find_program(VELTO_BROTLI brotli REQUIRED)

# velto_embed_assets(NAME DIST dir [DEPENDS file...]): library NAME defines
# velto::context::embedded_assets() with every file under DIST. The folder is read when
# the table is generated, so files made by an earlier build step are seen; DEPENDS names
# what must be rebuilt first (the page build's stamp, or the files of a fixed folder).
function(velto_embed_assets name)
  cmake_parse_arguments(ARG "" "DIST" "DEPENDS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}_table.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DDIST=${ARG_DIST} -DOUT=${out} -DBROTLI=${VELTO_BROTLI}
            -P ${VELTO_EMBED_SCRIPT}
    DEPENDS ${VELTO_EMBED_SCRIPT} ${ARG_DEPENDS}
    COMMENT "Compressing page files from ${ARG_DIST}"
    VERBATIM)
  add_library(${name} STATIC ${out})
  target_link_libraries(${name} PUBLIC velto_context)
endfunction()

# velto_frontend_build(OUT_DIST var OUT_STAMP var): copies frontend/ (without its
# node_modules and dist) into the build folder and runs `npm ci` (when the lock file
# changed) and `npm run build` there, so the developer's own frontend/ is left alone.
function(velto_frontend_build)
  cmake_parse_arguments(ARG "" "OUT_DIST;OUT_STAMP" "" ${ARGN})
  set(src ${PROJECT_SOURCE_DIR}/frontend)
  set(work ${CMAKE_BINARY_DIR}/frontend)
  set(stamp ${work}/build.stamp)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS
    ${src}/src/* ${src}/public/* ${src}/*.json ${src}/*.ts ${src}/*.js ${src}/*.mjs
    ${src}/index.html)
  list(FILTER inputs EXCLUDE REGEX "/(node_modules|dist)/")
  find_program(VELTO_NPM npm REQUIRED)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSRC=${src} -DWORK=${work} -DNPM=${VELTO_NPM} -DSTAMP=${stamp}
            -P ${VELTO_FRONTEND_SCRIPT}
    DEPENDS ${VELTO_FRONTEND_SCRIPT} ${inputs}
    COMMENT "Building the page with npm"
    VERBATIM USES_TERMINAL)
  set(${ARG_OUT_DIST} ${work}/dist PARENT_SCOPE)
  set(${ARG_OUT_STAMP} ${stamp} PARENT_SCOPE)
endfunction()
