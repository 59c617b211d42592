# Compiles src/main.cpp with one floating-point flag that avgdev refuses and
# checks that the build stops, with the guard's message rather than for some
# other reason.
#   cmake -D COMPILER=... -D SOURCE_DIRECTORY=... -D FLAG=... -P check.cmake
cmake_minimum_required(VERSION 3.25)

set(guard_message "counts 0 and below print NaN or -0: build without -ffast-math, -ffinite-math-only, -fno-signed-zeros, /fp:fast")

# The guard is the preprocessor's, so checking the syntax reaches it.
execute_process(
  COMMAND "${COMPILER}" -std=c++20 -fsyntax-only "${FLAG}" -I "${SOURCE_DIRECTORY}/src"
          "${SOURCE_DIRECTORY}/src/main.cpp"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(status EQUAL 0)
  message(FATAL_ERROR "${COMPILER} ${FLAG} built avgdev, which would print wrong results for a count of 0 or below")
endif()
string(FIND "${output}" "${guard_message}" message_at)
if(message_at EQUAL -1)
  message(FATAL_ERROR "${COMPILER} ${FLAG} stopped, but not with \"${guard_message}\":\n${output}")
endif()
