# Runs `tools/mutation-check --list [FILE]` in WORKING_DIRECTORY and checks
# its exit status and that its output holds EXPECTED_TEXT. --list builds
# nothing, but it reads the files and the list of equivalent changes as a
# whole run does, and refuses what a whole run refuses, before anything
# is copied.
#   cmake -D MUTATION_CHECK=... -D WORKING_DIRECTORY=... [-D FILE=...]
#         -D EXPECTED_STATUS=... -D EXPECTED_TEXT=... -P check.cmake
cmake_minimum_required(VERSION 3.25)

set(arguments --list)
if(DEFINED FILE)
  list(APPEND arguments "${FILE}")
endif()
execute_process(
  COMMAND "${MUTATION_CHECK}" ${arguments}
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

# On failure, what it said but the changes it lists, one line each: the
# reason is among the few lines left, not hundreds of lines down.
if(NOT status STREQUAL EXPECTED_STATUS)
  string(REGEX REPLACE "\nsrc/[^\n]*" "" said "\n${output}")
  message(FATAL_ERROR "mutation-check ${arguments}, in ${WORKING_DIRECTORY}: status ${status}, not ${EXPECTED_STATUS};"
                      " it said, but for the changes listed:${said}")
endif()
string(FIND "${output}" "${EXPECTED_TEXT}" text_at)
if(text_at EQUAL -1)
  message(FATAL_ERROR "mutation-check ${arguments}, in ${WORKING_DIRECTORY}: no \"${EXPECTED_TEXT}\" in:\n${output}")
endif()
