# Runs packaging/write-buildinfo on FILES with the stand-in dpkg-query in
# this folder first on PATH, and checks that the buildinfo names exactly the
# EXPECTED_PACKAGES, in order, as the packages the build used.
#   cmake -D WRITE_BUILDINFO=... -D FILES=a;b -D EXPECTED_PACKAGES=x;y -P check.cmake
cmake_minimum_required(VERSION 3.25)

# Any file will do as the package: only its checksum and size are written.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "PATH=${CMAKE_CURRENT_LIST_DIR}:$ENV{PATH}" "${WRITE_BUILDINFO}"
          "${CMAKE_CURRENT_LIST_FILE}" 0.0 ${FILES}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE buildinfo
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "write-buildinfo failed with status ${status}:\n${errors}")
endif()

# One package a line after the field's name: " NAME (= VERSION),".
string(REGEX REPLACE "^.*\nInstalled-Build-Depends:\n" "" depends "${buildinfo}")
string(REGEX REPLACE " \\(= [^\n]*" "" named "${depends}")
string(STRIP "${named}" named)
string(REPLACE "\n " ";" named "${named}")
if(NOT named STREQUAL EXPECTED_PACKAGES)
  message(FATAL_ERROR "the buildinfo names '${named}', not '${EXPECTED_PACKAGES}':\n${buildinfo}")
endif()
