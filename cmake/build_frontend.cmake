# Build step: syncs the page's sources into WORK, installs its packages when the lock file
# changed, and runs the page build; touches STAMP on success.
cmake_minimum_required(VERSION 3.25)

file(MAKE_DIRECTORY "${WORK}")
# Files removed from the sources must not linger in the copy.
file(REMOVE_RECURSE "${WORK}/src" "${WORK}/public")
file(COPY "${SRC}/" DESTINATION "${WORK}"
     PATTERN node_modules EXCLUDE
     PATTERN dist EXCLUDE
     PATTERN e2e EXCLUDE)

set(lock_copy "${WORK}/.installed-lock.json")
set(need_install TRUE)
if(EXISTS "${lock_copy}" AND IS_DIRECTORY "${WORK}/node_modules")
  file(SHA256 "${WORK}/package-lock.json" now)
  file(SHA256 "${lock_copy}" before)
  if(now STREQUAL before)
    set(need_install FALSE)
  endif()
endif()
if(need_install)
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${WORK}")
  endif()
  file(COPY_FILE "${WORK}/package-lock.json" "${lock_copy}")
endif()

execute_process(COMMAND "${NPM}" run build WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "npm run build failed in ${WORK}")
endif()
file(TOUCH "${STAMP}")
