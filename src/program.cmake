# The velto-diagnostic executable with the page built and embedded.

include(${PROJECT_SOURCE_DIR}/cmake/EmbedAssets.cmake)

# Where the page comes from: the npm build in the build folder; an already built
# frontend/dist when the npm step is off; else a placeholder page so the program still builds.
if(VELTO_BUILD_FRONTEND AND EXISTS ${PROJECT_SOURCE_DIR}/frontend/package.json)
  velto_frontend_build(OUT_DIST page_dist OUT_STAMP page_stamp)
  set(page_deps ${page_stamp})
elseif(EXISTS ${PROJECT_SOURCE_DIR}/frontend/dist/index.html)
  set(page_dist ${PROJECT_SOURCE_DIR}/frontend/dist)
  file(GLOB_RECURSE page_deps CONFIGURE_DEPENDS ${page_dist}/*)
else()
  set(page_dist ${CMAKE_BINARY_DIR}/placeholder-dist)
  file(WRITE ${page_dist}/index.html
    "<!doctype html>\n<html lang=\"en\" class=\"dark\"><head><meta charset=\"utf-8\" />"
    "<title>Velto Diagnostic</title></head><body><p>The page was not built.</p></body></html>\n")
  set(page_deps ${page_dist}/index.html)
endif()
velto_embed_assets(velto_page_assets DIST ${page_dist} DEPENDS ${page_deps})

# The session core provides the command handler and the setup hook, the updater its check.
if(TARGET velto_app AND TARGET velto_updater)
  add_executable(velto-diagnostic ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  target_compile_options(velto-diagnostic PRIVATE ${VELTO_WARNINGS})
  # At the top of the build folder, where `make run` starts it.
  set_target_properties(velto-diagnostic PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_libraries(velto-diagnostic PRIVATE velto_webview velto_page_assets velto_app
                        velto_updater velto_log)
endif()
