# The Windows target: MinGW-w64, statically linked, tests run under Wine.
# Header-only libraries come from the host's /usr/include through a folder of links that
# holds only them, so no host system header reaches the cross compiler.
set(VELTO_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${VELTO_HOST_HEADERS})
foreach(dir nlohmann boost spdlog fmt)
  if(NOT EXISTS ${VELTO_HOST_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${VELTO_HOST_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()
include_directories(SYSTEM ${VELTO_HOST_HEADERS})
add_compile_definitions(SPDLOG_HEADER_ONLY FMT_HEADER_ONLY SPDLOG_FMT_EXTERNAL
                        _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX
                        WIN32_LEAN_AND_MEAN)
add_link_options(-static -static-libgcc -static-libstdc++)

# A Wine prefix of our own in the build folder, set to Windows 10.
set(VELTO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${VELTO_WINEPREFIX})
add_custom_command(
  OUTPUT ${VELTO_WINEPREFIX}/.ready
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh ${VELTO_WINEPREFIX}
  COMMENT "Creating the Wine prefix (Windows 10)")
add_custom_target(wine_prefix ALL DEPENDS ${VELTO_WINEPREFIX}/.ready)
