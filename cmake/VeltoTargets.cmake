# Helpers shared by every folder: warnings, the platform file pick, test registration.

# Our own builds (the presets) stop on any warning; a plain configure by a user or packager
# only warns, so a compiler's false positive at another optimisation level never fails it.
option(VELTO_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
set(VELTO_WARNINGS -Wall -Wextra)
if(VELTO_WARNINGS_AS_ERRORS)
  list(APPEND VELTO_WARNINGS -Werror)
endif()

# velto_library(NAME SOURCES ... [PLATFORM_SOURCES dir/] LIBS ...)
# PLATFORM_SOURCES names a folder holding windows.cpp and linux.cpp; only the file of the
# target platform is compiled.
function(velto_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PLATFORM_DIRS;LIBS" ${ARGN})
  set(sources ${ARG_SOURCES})
  foreach(dir IN LISTS ARG_PLATFORM_DIRS)
    list(APPEND sources ${dir}/${VELTO_PLATFORM}.cpp)
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${VELTO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# velto_test(NAME SOURCES ... LIBS ... [TIMEOUT s] [ENVIRONMENT VAR=value]): a GoogleTest
# program registered with CTest; ENVIRONMENT is in the program's environment from its start.
# On the Windows target the program runs under Wine as a single test (scripts/wine-test.sh).
function(velto_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${VELTO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} velto_gtest_main)
  target_compile_definitions(${name} PRIVATE
    VELTO_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    VELTO_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT ${ARG_ENVIRONMENT})
  endif()
  if(VELTO_TARGET_WINDOWS)
    # Under Wine a program that crashes may still exit with 0, and one may crash after its
    # summary: the runner wants exit status 0 and GoogleTest's passed summary, with no failed
    # line. (A pass expression would make CTest ignore the exit status.)
    add_test(NAME ${name}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-test.sh ${VELTO_WINEPREFIX} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ${properties})
  else()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endif()
endfunction()
