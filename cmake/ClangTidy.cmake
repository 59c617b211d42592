# The tidy preset's clang-tidy must read the project's .clang-tidy: one that
# it cannot parse it names only on its standard error, which the build
# does not show, and then checks with its own defaults and no warning as an
# error, so every build would pass. Asked once, at configure.
if(NOT CMAKE_CXX_CLANG_TIDY)
  return()
endif()
list(GET CMAKE_CXX_CLANG_TIDY 0 clang_tidy_program)
execute_process(
  COMMAND "${clang_tidy_program}" --dump-config "${PROJECT_SOURCE_DIR}/src/main.cpp" --
  OUTPUT_VARIABLE clang_tidy_config
  ERROR_VARIABLE clang_tidy_errors
  RESULT_VARIABLE clang_tidy_status)
if(NOT clang_tidy_status EQUAL 0 OR clang_tidy_errors MATCHES "Error parsing|error: "
   OR NOT clang_tidy_config MATCHES "WarningsAsErrors: +'\\*'")
  message(FATAL_ERROR "${clang_tidy_program} does not read ${PROJECT_SOURCE_DIR}/.clang-tidy as written:\n"
                      "${clang_tidy_errors}")
endif()
