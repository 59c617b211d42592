# Runs packaging/cmake/CheckThirdPartyNotices.cmake on a small map and
# notices file, as if the linker had run in BUILD_DIRECTORY, and checks its
# verdict: with EXPECTED_UNCOVERED empty it must pass; otherwise it must
# fail and name exactly those members, one a line.
#   cmake -D CHECK_SCRIPT=... -D MAP_FILE=... -D NOTICES_FILE=...
#         -D BUILD_DIRECTORY=... [-D EXPECTED_UNCOVERED=a;b] -P check.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${CMAKE_COMMAND}" -D "MAP_FILE=${MAP_FILE}" -D "NOTICES_FILE=${NOTICES_FILE}"
          -D "BUILD_DIRECTORY=${BUILD_DIRECTORY}" -P "${CHECK_SCRIPT}"
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)

if(NOT EXPECTED_UNCOVERED)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the check failed where the notices cover everything:\n${errors}")
  endif()
  return()
endif()

if(status EQUAL 0)
  message(FATAL_ERROR "the check passed, though nothing covers ${EXPECTED_UNCOVERED}")
endif()
# CMake indents the message by two blanks and each named member by two more.
string(REGEX MATCHALL "\n    [^ \n]+" named "${errors}")
list(TRANSFORM named STRIP)
if(NOT named STREQUAL EXPECTED_UNCOVERED)
  message(FATAL_ERROR "the check named '${named}', not '${EXPECTED_UNCOVERED}':\n${errors}")
endif()
