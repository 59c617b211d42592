# The coverage preset's build: every program and test counts the lines and
# branches that it runs (GCC's --coverage), and three targets work on the
# counts. coverage_reset deletes them, so that a report tells of one test
# run only; coverage_report has gcovr list, file by file, the lines and
# branches of src/ that no test ran, and fails when any line is among them;
# coverage_html writes the same report, line by line, as web pages in
# coverage-html/ of the build folder.
# A line that no input can reach may carry gcovr's exclusion marker, with a
# comment that proves it.
#
# Branches are reported, not required: GCC adds branches of its own (for
# exceptions, for the guards of static objects) that no test could take.
# gcovr leaves out those it recognises.
option(AVGDEV_COVERAGE "Count the lines and branches that the tests run, and report those of src/ left unrun" OFF)
if(NOT AVGDEV_COVERAGE)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "AVGDEV_COVERAGE needs GCC, whose gcov reads the counts for gcovr")
endif()
find_program(GCOVR_PROGRAM gcovr REQUIRED)
# The text report's branches: --branches in gcovr 5.2 (Debian 12's);
# --txt-metric branch in gcovr 7.2 (Debian 13's) and later, which deprecate
# --branches, and from 8.7 on refuse it. Asked of the gcovr found, by its help.
execute_process(COMMAND "${GCOVR_PROGRAM}" --help OUTPUT_VARIABLE gcovr_help ERROR_QUIET)
if(gcovr_help MATCHES "--txt-metric")
  set(gcovr_branches --txt-metric branch)
else()
  set(gcovr_branches --branches)
endif()

add_compile_options(--coverage)
add_link_options(--coverage)

add_custom_target(
  coverage_reset
  COMMAND find "${PROJECT_BINARY_DIR}" -name "*.gcda" -delete
  COMMENT "Deleting the counts of earlier runs"
  VERBATIM)

set(gcovr_options --root "${PROJECT_SOURCE_DIR}" --filter "${PROJECT_SOURCE_DIR}/src/" --exclude-unreachable-branches
                  --exclude-throw-branches)
add_custom_target(
  coverage_report
  COMMAND "${GCOVR_PROGRAM}" ${gcovr_options} ${gcovr_branches} "${PROJECT_BINARY_DIR}"
  COMMAND "${GCOVR_PROGRAM}" ${gcovr_options} --fail-under-line 100 "${PROJECT_BINARY_DIR}"
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  COMMENT "Branches, then lines, of src/ that no test ran; any such line fails"
  VERBATIM)

set(html_folder "${PROJECT_BINARY_DIR}/coverage-html")
add_custom_target(
  coverage_html
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${html_folder}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${html_folder}"
  COMMAND "${GCOVR_PROGRAM}" ${gcovr_options} ${gcovr_branches} --html-details "${html_folder}/index.html" "${PROJECT_BINARY_DIR}"
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  COMMENT "The coverage report of src/, line by line: ${html_folder}/index.html"
  VERBATIM)
